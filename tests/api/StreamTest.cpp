/*
 * Runs the same output workload on MemoryStream and FileStream, then checks what is specific to
 * each: a caller-owned buffer, truncation on create, read-only opening, error kinds on failed
 * opening and closing, and ReadOnlyMemoryStream. The shared workload checks lengths, positions and
 * contents after each step and ends by closing, after which every operation except Close must
 * fail.
 */
#include "io/FileStream.h"
#include "io/MemoryStream.h"

#include "base/Error.h"
#include "support/FailingFileCalls.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sys/stat.h>

namespace sidrel {
namespace {

using test::TempDir;

// Rewinds before reading, so the content is always read whole; the position ends at the stream's
// end.
std::string readAll(Stream& stream)
{
    stream.SetPosition(0);
    return stream.ReadToEnd();
}

// What a signer does with its output: write the whole document, read it
// back, cut it and write again, patch bytes in place, append.
void exerciseOutput(Stream& stream)
{
    ASSERT_TRUE(stream.CanRead());
    ASSERT_TRUE(stream.CanWrite());
    ASSERT_TRUE(stream.CanSeek());
    stream.Write("%PDF-1.7 original");
    EXPECT_EQ(stream.Length(), 17);
    EXPECT_EQ(readAll(stream), "%PDF-1.7 original");

    // Position was 17 after readAll, so cutting the length to 9 also pulls the position back to 9.
    stream.SetLength(9);
    EXPECT_EQ(stream.Position(), 9);
    stream.Write("update");
    EXPECT_EQ(readAll(stream), "%PDF-1.7 update");

    // Length is 15 here, so six bytes back from the end is offset 9, the start of "update".
    EXPECT_EQ(stream.Seek(-6, SeekOrigin::End), 9);
    stream.Write("UP");
    EXPECT_EQ(stream.Seek(0, SeekOrigin::Current), 11);
    EXPECT_EQ(readAll(stream), "%PDF-1.7 UPdate");

    // Writing beyond the end fills the gap with zero bytes.
    stream.SetPosition(17);
    stream.Write("!");
    EXPECT_EQ(readAll(stream), std::string("%PDF-1.7 UPdate\0\0!", 18));

    char buffer[4];
    stream.SetPosition(16);
    // Read fills at most the array's 4 bytes; only 2 remain from offset 16, and later reads at or
    // past the end return 0.
    EXPECT_EQ(stream.Read(buffer), 2u);
    EXPECT_EQ(stream.Read(buffer), 0u);
    stream.SetPosition(100);
    EXPECT_EQ(stream.Read(buffer), 0u);

    // Seeking before the start is an IoError, while a negative position or length is rejected as
    // an ArgumentError.
    EXPECT_THROW(stream.Seek(-1, SeekOrigin::Begin), IoError);
    EXPECT_THROW(stream.SetPosition(-1), ArgumentError);
    EXPECT_THROW(stream.SetLength(-1), ArgumentError);

    // Closing twice must not throw; after it every other operation reports InvalidOperationError.
    stream.Close();
    stream.Close();
    EXPECT_FALSE(stream.CanRead());
    EXPECT_FALSE(stream.CanWrite());
    EXPECT_THROW(stream.Write("x"), InvalidOperationError);
    EXPECT_THROW(stream.Read(buffer), InvalidOperationError);
    EXPECT_THROW(stream.Length(), InvalidOperationError);
}

TEST(StreamTest, MemoryStreamServesAsOutput)
{
    MemoryStream stream;
    exerciseOutput(stream);
    // The buffer stays readable after Close and holds all 18 bytes of the workload.
    EXPECT_EQ(stream.buffer().size(), 18u);
}

TEST(StreamTest, MemoryStreamWritesIntoTheCallersBuffer)
{
    std::string buffer = "old";
    {
        // The stream starts over the caller's existing text, and by the time it is destroyed the
        // caller's string holds what was written.
        MemoryStream stream(&buffer);
        EXPECT_EQ(stream.ReadToEnd(), "old");
        stream.SetLength(0);
        stream.Write("new content");
    }
    EXPECT_EQ(buffer, "new content");
    EXPECT_THROW(MemoryStream(static_cast<std::string*>(nullptr)), ArgumentNullError);
}

TEST(StreamTest, FileStreamServesAsOutput)
{
    const TempDir dir;
    FileStream stream = FileStream::Create((dir / "out.pdf").string());
    exerciseOutput(stream);
    EXPECT_EQ(test::readFile(dir / "out.pdf"), std::string("%PDF-1.7 UPdate\0\0!", 18));
}

TEST(StreamTest, FileStreamCreateEmptiesAnExistingFile)
{
    const TempDir dir;
    const auto path = dir.write("out.xml", "previous content");
    FileStream stream = FileStream::Create(path.string());
    EXPECT_EQ(stream.Length(), 0);
    stream.Write("<a/>");
    stream.Close();
    EXPECT_EQ(test::readFile(path), "<a/>");
}

TEST(StreamTest, FileStreamOpenReadReadsOnly)
{
    const TempDir dir;
    const auto path = dir.write("in.xml", "<a/>");
    FileStream stream = FileStream::OpenRead(path.string());
    EXPECT_FALSE(stream.CanWrite());
    EXPECT_EQ(stream.ReadToEnd(), "<a/>");
    EXPECT_THROW(stream.Write("x"), NotSupportedError);
    EXPECT_THROW(stream.SetLength(0), NotSupportedError);
    EXPECT_EQ(test::readFile(path), "<a/>");
}

TEST(StreamTest, FileStreamOpeningFailuresAreFileFailures)
{
    const TempDir dir;
    EXPECT_THROW(FileStream::OpenRead((dir / "missing.xml").string()), FileNotFoundError);
    // A missing parent folder and a path naming a directory both fail as IoError, not
    // FileNotFoundError.
    EXPECT_THROW(FileStream::Create((dir / "no" / "folder.xml").string()), IoError);
    EXPECT_THROW(FileStream::Create(dir.path().string()), IoError);
    EXPECT_THROW(FileStream::OpenRead(dir.path().string()), IoError);
    // Root ignores permission bits, so the read-only-folder case only holds for other users.
    if (geteuid() != 0) {
        const auto locked = dir / "locked";
        std::filesystem::create_directory(locked);
        // Mode 0500 leaves the owner read and search rights but no write right, so creating a file
        // inside must fail.
        chmod(locked.c_str(), 0500);
        EXPECT_THROW(FileStream::Create((locked / "out.xml").string()), IoError);
    }
}

// A write error that the device reports only when the file is closed is
// a failure of the close; the stream is closed all the same.
TEST(StreamTest, FileStreamCloseReportsAFailingClose)
{
    const TempDir dir;
    FileStream stream = FileStream::Create((dir / "out.xml").string());
    stream.Write("<a/>");
    {
        // The fault is injected only while this guard is in scope, so the later Close runs
        // normally.
        const test::FailingFileCalls failing(test::FileFault::CloseReportsIo);
        EXPECT_THROW(stream.Close(), IoError);
    }
    EXPECT_FALSE(stream.CanWrite());
    // The stream already counts as closed after the failing close, so a second Close is a no-op.
    EXPECT_NO_THROW(stream.Close());
}

TEST(StreamTest, ReadOnlyMemoryStreamRefusesWriting)
{
    const std::string bytes = "0123456789";
    ReadOnlyMemoryStream stream(bytes);
    EXPECT_FALSE(stream.CanWrite());
    stream.SetPosition(4);
    EXPECT_EQ(stream.ReadToEnd(), "456789");
    EXPECT_THROW(stream.Write("x"), NotSupportedError);
    EXPECT_THROW(stream.SetLength(1), NotSupportedError);
    // Seeking from the end counts from the 10-byte length: 10 - 3 = 7.
    EXPECT_EQ(stream.Seek(-3, SeekOrigin::End), 7);
}

}  // namespace
}  // namespace sidrel
