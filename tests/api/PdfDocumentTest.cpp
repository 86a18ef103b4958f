/*
 * Tests pdf::PdfDocument against sample PDFs, using the caller's own bytes, which the document
 * works on in place. Each test checks what those bytes hold after Close or after a refused open.
 * The fixture builds one self-signed certificate and its key. addSignature adds a single signature
 * with that certificate, a given key and a fixed UTC signing time, ready for Close(true) to write.
 * FailingKey wraps a real key but throws when asked to sign, so the failure surfaces inside Close
 * after the signature is set up. Other cases cover damaged or non-PDF bytes, encryption, a file
 * without a final newline, and a looping page tree.
 */
#include "pdf/PdfDocument.h"

#include "base/Error.h"
#include "kit/KitError.h"
#include "support/PdfSamples.h"
#include "support/PdfVerification.h"
#include "support/TestPki.h"
#include "support/TestSigningKey.h"

#include <gtest/gtest.h>

namespace sidrel::test {
namespace {

// Reports the wrapped key's algorithm and size so the signature can be prepared as usual, then
// throws a CryptoError with kBadKeyset as soon as a digest has to be signed.
class FailingKey : public SigningKey {
public:
    explicit FailingKey(const SigningKey& key) : key_(key) {}
    KeyAlgorithm algorithm() const override { return key_.algorithm(); }
    int bits() const override { return key_.bits(); }
    std::vector<std::uint8_t> signDigest(DigestAlgorithm, std::span<const std::uint8_t>) const override
    {
        throw CryptoError("Brak klucza.", CryptoError::kBadKeyset);
    }

private:
    // Held by reference, so the wrapped key must outlive this object; in the tests it is the
    // fixture's key_.
    const SigningKey& key_;
};

class PdfDocumentTest : public ::testing::Test {
protected:
    // Members are initialized in declaration order, so signer_ is built first and certificate_ and
    // key_ are then taken from it; moving signer_ below them would read it before construction.
    PdfDocumentTest() : signer_(TestCa::selfSigned({})), certificate_(signer_.x509()), key_(signer_.key()) {}

    void addSignature(pdf::PdfDocument& document, const SigningKey& key)
    {
        pdf::PdfSignature& signature = document.Signatures(document.AddSignature());
        signature.setHandler(certificate_, key);
        signature.SigningTime = DateTime(2025, 12, 16, 14, 5, 9, DateTimeKind::Utc);
    }

    TestCertificate signer_;
    Certificate certificate_;
    TestSigningKey key_;
};

TEST_F(PdfDocumentTest, CloseWithoutSavingWritesNothing)
{
    const std::string original = classicPdf(2);
    std::string bytes = original;
    // The document works on `bytes` itself. Comparing `bytes` with `original` afterwards is how
    // each test sees whether anything was written.
    pdf::PdfDocument document(bytes);
    EXPECT_FALSE(document.Encrypted());
    EXPECT_EQ(document.PageInfoCount(), 2);
    addSignature(document, key_);
    // Close(false) drops the pending signature, so the caller's bytes must come back unchanged.
    document.Close(false);
    EXPECT_EQ(bytes, original);
}

TEST_F(PdfDocumentTest, OneUpdateHoldsOneSignature)
{
    std::string bytes = classicPdf(1);
    pdf::PdfDocument document(bytes);
    document.AddSignature();
    // An opened document takes only one signature. The one added has index 0, so index 1 is out of
    // range.
    EXPECT_THROW(document.AddSignature(), InvalidOperationError);
    EXPECT_THROW(document.Signatures(1), ArgumentError);
}

TEST_F(PdfDocumentTest, FailedSigningLeavesTheOriginalBytes)
{
    const std::string original = classicPdf(1);
    std::string bytes = original;
    pdf::PdfDocument document(bytes);
    const FailingKey failing(key_);
    addSignature(document, failing);
    // The key fails only inside Close(true), after the update has been prepared. The CryptoError
    // must reach the caller unchanged, and the bytes must stay as they were.
    EXPECT_THROW(document.Close(true), CryptoError);
    EXPECT_EQ(bytes, original);
}

// qpdf repairs a file whose "startxref" leads nowhere as it opens it, but no
// update can be linked to its last section: it is refused when opened.
TEST_F(PdfDocumentTest, DamagedCrossReferenceIsRefusedWhenOpened)
{
    std::string original = classicPdf(1);
    // rfind finds the last "startxref\n", and its 10 characters are skipped to land on the offset
    // digits. The replace then swaps the digits up to the line end for 12.
    const std::size_t at = original.rfind("startxref\n") + 10;
    original.replace(at, original.find('\n', at) - at, "12");
    std::string bytes = original;
    try {
        pdf::PdfDocument document(bytes);
        ADD_FAILURE() << "opened";
    } catch (const kit::ESecureBlackboxError& e) {
        EXPECT_EQ(e.message(), "The document's cross-reference information is damaged.");
    }
    // A refused open must not touch the caller's bytes either.
    EXPECT_EQ(bytes, original);
}

TEST_F(PdfDocumentTest, BytesThatAreNoPdfAreRefused)
{
    // Tries an empty string, a header with no PDF structure after it, and XML. `bytes` is a fresh
    // copy each round because the constructor takes a modifiable string.
    for (std::string bytes : {std::string(), std::string("%PDF-1.4\ngarbage"), std::string("<xml/>")}) {
        EXPECT_THROW(pdf::PdfDocument document(bytes), kit::ESecureBlackboxError) << bytes;
    }
}

TEST_F(PdfDocumentTest, EncryptedDocumentOpensAsEncrypted)
{
    std::string bytes = encryptedPdf();
    pdf::PdfDocument document(bytes);
    EXPECT_TRUE(document.Encrypted());
    // The document opens and reports encryption, but it refuses to count pages.
    EXPECT_THROW(document.PageInfoCount(), InvalidOperationError);
}

TEST_F(PdfDocumentTest, FileWithoutFinalEndOfLineStaysReadable)
{
    std::string original = classicPdf(1);
    // pop_back drops the file's last byte, so it ends without an end-of-line.
    original.pop_back();
    std::string bytes = original;
    pdf::PdfDocument document(bytes);
    addSignature(document, key_);
    document.Close(true);
    EXPECT_EQ(bytes.compare(0, original.size(), original), 0);
    // The update must start with a newline so its first token cannot run into the old last line.
    EXPECT_EQ(bytes[original.size()], '\n');
    TempDir folder;
    EXPECT_TRUE(qpdfCheck(folder.write("signed.pdf", bytes)).passed);
}

TEST_F(PdfDocumentTest, PageTreeLoopsAreNotFollowed)
{
    PdfFileBuilder file;
    // All three page-tree numbers are reserved before any body is written. The objects refer to
    // each other both ways (page to inner, inner to root and back to root), so each needs its
    // number first.
    const int catalog = file.reserve();
    const int root = file.reserve();
    const int inner = file.reserve();
    const int page = file.add("<< /Type /Page /Parent " + std::to_string(inner) + " 0 R /MediaBox [0 0 200 200] >>");
    // The inner node lists its own parent as a kid.
    file.set(inner, "<< /Type /Pages /Parent " + std::to_string(root) + " 0 R /Kids [" + std::to_string(page) +
                        " 0 R " + std::to_string(root) + " 0 R] /Count 1 >>");
    file.set(root, "<< /Type /Pages /Kids [" + std::to_string(inner) + " 0 R] /Count 1 >>");
    file.set(catalog, "<< /Type /Catalog /Pages " + std::to_string(root) + " 0 R >>");
    std::string bytes = file.write(catalog);
    pdf::PdfDocument document(bytes);
    // Following the loop would reach the page tree again; the page must be counted exactly once.
    EXPECT_EQ(document.PageInfoCount(), 1);
}

}  // namespace
}  // namespace sidrel::test
