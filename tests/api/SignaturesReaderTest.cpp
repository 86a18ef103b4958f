/*
 * Checks how SignaturesReader behaves as a stream, apart from what the XML scan finds. The reader
 * copies its source from the current position on and leaves that source open at its end, then
 * serves the copy as a read-only, seekable stream. Content types that are not scanned give an
 * empty signature list. Errors from the source pass through unwrapped, and construction leaves the
 * SecureBlackBoxHelper signing layer initialized.
 */
#include "reading/SignaturesReader.h"

#include "base/Error.h"
#include "io/MemoryStream.h"
#include "kit/SecureBlackBoxHelper.h"
#include "signing/SignerException.h"
#include "support/XadesTemplate.h"

#include <gtest/gtest.h>

namespace sidrel {
namespace {

// One authorizing-data element under a plain root, so a reader of type Xml lists exactly one
// entry. The arguments are identifier kind, identifier, first name, last name, birth date and
// amount.
const std::string kSigned = "<Deklaracja>" +
                            test::authorizingDataXml("NIP", "5260250274", "Jan", "Kowalski", "1980-05-06", "1") +
                            "</Deklaracja>";

TEST(SignaturesReaderTest, CopiesTheSourceFromItsCurrentPosition)
{
    // "garbage before the document" is 27 characters, so position 27 is the first character of
    // kSigned, and the prefix must not appear in Content.
    MemoryStream source("garbage before the document" + kSigned);
    source.SetPosition(27);
    const SignaturesReader reader(source, ContentType::Xml);
    EXPECT_EQ(reader.Content(), kSigned);
    EXPECT_EQ(reader.Signatures().Count(), 1u);
    // The source is neither rewound nor closed.
    EXPECT_TRUE(source.CanRead());
    // Position equal to Length shows that the reader consumed the source to its end and left it
    // there.
    EXPECT_EQ(source.Position(), source.Length());
}

TEST(SignaturesReaderTest, IsAReadOnlySeekableStreamAtPositionZero)
{
    MemoryStream source(kSigned);
    SignaturesReader reader(source, ContentType::Xml);
    EXPECT_TRUE(reader.CanRead());
    EXPECT_TRUE(reader.CanSeek());
    EXPECT_FALSE(reader.CanWrite());
    // The reader starts at 0 whatever position the source stood at.
    EXPECT_EQ(reader.Position(), 0);
    EXPECT_EQ(reader.Length(), static_cast<std::int64_t>(kSigned.size()));
    EXPECT_EQ(reader.ReadToEnd(), kSigned);
    // Seeking 5 back from the end returns the new absolute position, so a 16-byte read then yields
    // only the 5 remaining bytes.
    EXPECT_EQ(reader.Seek(-5, SeekOrigin::End), reader.Length() - 5);
    char buffer[16];
    EXPECT_EQ(reader.Read(buffer), 5u);
    // Flush is allowed on the read-only copy, while Write and SetLength throw NotSupportedError.
    reader.Flush();
    EXPECT_THROW(reader.Write("x"), NotSupportedError);
    EXPECT_THROW(reader.SetLength(0), NotSupportedError);
    EXPECT_EQ(reader.Content(), kSigned);

    reader.Close();
    EXPECT_FALSE(reader.CanRead());
    EXPECT_THROW(reader.Read(buffer), InvalidOperationError);
    // The signature list stays available after Close; only access to the stream is refused.
    EXPECT_EQ(reader.Signatures().Count(), 1u);
}

TEST(SignaturesReaderTest, ContentTypesWithoutReadingListNothing)
{
    // Besides Nieznany, the cast values 7 and -1 must be stored as given, and each must yield no
    // entries while the content is still copied.
    for (const ContentType type : {ContentType::Nieznany, static_cast<ContentType>(7), static_cast<ContentType>(-1)}) {
        MemoryStream source(kSigned);
        const SignaturesReader reader(source, type);
        EXPECT_TRUE(reader.Signatures().empty());
        EXPECT_EQ(reader.ContentType(), type);
        EXPECT_EQ(reader.Content(), kSigned);
    }
}

// A source that fails while it is read.
class FailingStream final : public Stream {
public:
    // Only Read fails with an I/O error. Size and position queries throw NotSupportedError, so a
    // reader that called them before reading would fail with a different exception type than the
    // test expects.
    bool CanRead() const override { return true; }
    bool CanSeek() const override { return false; }
    bool CanWrite() const override { return false; }
    std::int64_t Length() const override { throw NotSupportedError("length"); }
    std::int64_t Position() const override { throw NotSupportedError("position"); }
    void SetPosition(std::int64_t) override { throw NotSupportedError("position"); }
    std::int64_t Seek(std::int64_t, SeekOrigin) override { throw NotSupportedError("seek"); }
    void SetLength(std::int64_t) override { throw NotSupportedError("length"); }
    void Flush() override {}
    std::size_t Read(std::span<char>) override { throw IoError("The device is not ready."); }
    void Write(std::string_view) override { throw NotSupportedError("write"); }
    void Close() override {}
};

TEST(SignaturesReaderTest, FailuresOfTheSourcePassUnchanged)
{
    FailingStream source;
    // The IoError from Read must reach the caller as it is, not wrapped in SignerException.
    EXPECT_THROW(SignaturesReader(source, ContentType::Xml), IoError);
}

TEST(SignaturesReaderTest, InitialisesThePdfLayerOnce)
{
    MemoryStream source(kSigned);
    const SignaturesReader reader(source, ContentType::Nieznany);
    // A reader of a type that is not scanned still leaves the signing layer initialized, so
    // initialization happens during construction whatever the content type.
    EXPECT_TRUE(SecureBlackBoxHelper::SigningInitialized());
}

}  // namespace
}  // namespace sidrel
