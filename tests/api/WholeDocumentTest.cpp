/*
 * Checks incompleteDocumentReason, which takes the received bytes, their content type and the
 * uploaded document. It returns no reason for a whole document and a reason text for one that is
 * cut or damaged. A parameterised suite builds each case's bytes lazily and compares only the
 * start of the reason. Types other than XML and PDF give no reason even when cut, and a second
 * test cuts real installed files at fifteen points.
 */
#include "trustedprofile/WholeDocument.h"

#include "support/PdfSamples.h"
#include "support/TempDir.h"
#include "support/TestPdf.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

namespace sidrel::TrustedProfile {
namespace {

namespace fs = std::filesystem;

// Made by other programs, shipped by Debian packages the build needs.
constexpr const char* kRealXml = "/usr/share/xml/iso-codes/iso_4217.xml";
constexpr const char* kRealPdf = "/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf";

const std::string kXml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Faktura><Kwota>12,50</Kwota></Faktura>\n";

// One case: its test name, the type passed to the check, a builder of the received bytes, the
// expected start of the reason, and a builder of the uploaded document.
struct DocumentCase {
    const char* name;
    ContentType type;
    std::function<std::string()> bytes;
    // The start of the reason; nullptr for a whole document.
    const char* reason;
    // The document that was uploaded; a sound PDF unless given.
    std::function<std::string()> uploaded = [] { return test::classicPdf(); };

    friend std::ostream& operator<<(std::ostream& out, const DocumentCase& c) { return out << c.name; }
};

class WholeDocumentTest : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(WholeDocumentTest, TellsAWholeDocumentFromPartOfOne)
{
    const DocumentCase& c = GetParam();
    // Bytes and upload are built only here, so a case that reads no file costs nothing at
    // instantiation.
    const std::optional<std::string> reason = incompleteDocumentReason(c.bytes(), c.type, c.uploaded());
    if (!c.reason) {
        EXPECT_EQ(reason, std::nullopt);
        return;
    }
    ASSERT_TRUE(reason) << "taken as whole";
    // rfind with position 0 finds the text only at the start, so this holds exactly when the
    // reason begins with the expected words and may go on after them.
    EXPECT_EQ(reason->rfind(c.reason, 0), 0u) << *reason;
}

constexpr const char* kNotXml = "nie jest poprawnym dokumentem XML";
constexpr const char* kNoEndMarker = "plik PDF nie kończy się znacznikiem %%EOF.";
constexpr const char* kDamagedPdf = "pliku PDF nie można otworzyć bez odtwarzania jego struktury.";

// The classic sample with the offset after startxref pointing elsewhere.
std::string pdfWithAWrongStartXref()
{
    std::string pdf = test::classicPdf();
    // Adding 10 skips "startxref\n", landing on the first digit of the offset. The replace swaps
    // only the digits up to the next newline for 17, keeping the line ending.
    const std::size_t number = pdf.rfind("startxref\n") + 10;
    pdf.replace(number, pdf.find('\n', number) - number, "17");
    return pdf;
}

// Each case is named by its name field, so a failure reports, for example,
// Documents/WholeDocumentTest.PdfCutInHalf.
INSTANTIATE_TEST_SUITE_P(
    Documents, WholeDocumentTest,
    ::testing::Values(
        DocumentCase{"Xml", ContentType::Xml, [] { return kXml; }, nullptr},
        DocumentCase{"XmlWithByteOrderMarkAndTrailingComment", ContentType::Xml,
                     [] { return "\xEF\xBB\xBF" + kXml + "<!-- koniec -->\r\n\r\n"; }, nullptr},
        DocumentCase{"XmlInWindows1250", ContentType::Xml,
                     [] {
                         // The declared encoding is windows-1250 and the element holds single-byte
                         // text in it, not UTF-8. The case expects no reason, so the check must
                         // read the declared encoding.
                         return std::string("<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n"
                                            "<Nazwa>\xBF\xF3\xB3w</Nazwa>");
                     },
                     nullptr},
        DocumentCase{"XmlCutInsideAnElement", ContentType::Xml, [] { return kXml.substr(0, kXml.find("50<")); },
                     kNotXml},
        DocumentCase{"XmlCutBeforeTheLastEndTag", ContentType::Xml, [] { return kXml.substr(0, kXml.rfind("</")); },
                     kNotXml},
        DocumentCase{"XmlCutInsideTheDeclaration", ContentType::Xml, [] { return kXml.substr(0, 20); }, kNotXml},
        DocumentCase{"EmptyXml", ContentType::Xml, [] { return std::string(); }, kNotXml},
        DocumentCase{"Pdf", ContentType::Pdf, [] { return test::classicPdf(3); }, nullptr},
        DocumentCase{"PdfWithWhiteSpaceAfterItsEndMarker", ContentType::Pdf,
                     [] { return test::classicPdf() + " \r\n\t\n"; }, nullptr},
        DocumentCase{"PdfWithObjectStreams", ContentType::Pdf, [] { return test::objectStreamPdf(2); }, nullptr},
        DocumentCase{"HybridPdf", ContentType::Pdf, [] { return test::hybridPdf(); }, nullptr},
        DocumentCase{"LinearizedPdf", ContentType::Pdf,
                     [] { return test::rewriteWithQpdf(test::classicPdf(2), {"--linearize"}); }, nullptr},
        DocumentCase{"EncryptedPdf", ContentType::Pdf, [] { return test::encryptedPdf(); }, nullptr},
        DocumentCase{"PdfWithAUserPassword", ContentType::Pdf,
                     [] { return test::encryptedPdf(test::classicPdf(), "tajne", {"256"}); }, nullptr},
        DocumentCase{"PdfWithoutItsEndMarker", ContentType::Pdf,
                     [] {
                         const std::string pdf = test::classicPdf();
                         // Cutting at the last %%EOF drops the marker and whatever follows it, so
                         // the reason is the missing end marker.
                         return pdf.substr(0, pdf.rfind("%%EOF"));
                     },
                     kNoEndMarker},
        DocumentCase{"PdfCutInHalf", ContentType::Pdf,
                     [] {
                         const std::string pdf = test::classicPdf();
                         // Halving drops the end marker with the second half, so the marker check
                         // fails before any structure is examined.
                         return pdf.substr(0, pdf.size() / 2);
                     },
                     kNoEndMarker},
        DocumentCase{"PdfCutInHalfWithAnEndMarkerAdded", ContentType::Pdf,
                     [] {
                         const std::string pdf = test::classicPdf();
                         // With a marker appended the half passes the marker check, so the reason
                         // moves on to a structure that opens only by reconstruction.
                         return pdf.substr(0, pdf.size() / 2) + "\n%%EOF\n";
                     },
                     kDamagedPdf},
        DocumentCase{"PdfWithAWrongStartXref", ContentType::Pdf, pdfWithAWrongStartXref, kDamagedPdf},
        // Many programs write PDFs that readers open only by reconstructing
        // them; a signer appends its update to such a file as it is.
        DocumentCase{"PdfUpdatingAnUploadOpenedOnlyByRecovery", ContentType::Pdf,
                     [] { return test::TestPdf::addSignature(test::pdfOpenedOnlyByRecovery(), {}); }, nullptr,
                     [] { return test::pdfOpenedOnlyByRecovery(); }},
        DocumentCase{"PdfUpdatingAnUploadOpenedOnlyByRecoveryWithoutItsEndMarker", ContentType::Pdf,
                     [] {
                         // The uploaded file opens only by recovery, but it is passed as the
                         // upload, so the signed copy built on it is expected to be whole.
                         // Removing the final marker still fails the marker check.
                         const std::string pdf = test::TestPdf::addSignature(test::pdfOpenedOnlyByRecovery(), {});
                         return pdf.substr(0, pdf.rfind("%%EOF"));
                     },
                     kNoEndMarker, [] { return test::pdfOpenedOnlyByRecovery(); }},
        DocumentCase{"PdfCutInsideAnUploadOpenedOnlyByRecoveryWithAnEndMarkerAdded", ContentType::Pdf,
                     [] {
                         // A cut inside such an upload, with a marker added, is still reported as
                         // damaged. The case after it, whose bytes do not begin with the given
                         // upload, expects the same reason.
                         const std::string pdf = test::pdfOpenedOnlyByRecovery(4);
                         return pdf.substr(0, pdf.size() / 2) + "\n%%EOF\n";
                     },
                     kDamagedPdf, [] { return test::pdfOpenedOnlyByRecovery(4); }},
        DocumentCase{"PdfOpenedOnlyByRecoveryNotStartingWithTheUpload", ContentType::Pdf,
                     [] { return test::pdfOpenedOnlyByRecovery(2); }, kDamagedPdf,
                     [] { return test::pdfOpenedOnlyByRecovery(); }},
        DocumentCase{"EmptyPdf", ContentType::Pdf, [] { return std::string(); }, kNoEndMarker},
        // Nothing can be told of a type not known here.
        DocumentCase{"UnknownTypeCutShort", static_cast<ContentType>(7), [] { return kXml.substr(0, 20); },
                     nullptr},
        DocumentCase{"NoTypeCutShort", ContentType::Nieznany, [] { return kXml.substr(0, 20); }, nullptr}),
    [](const auto& parameter) { return std::string(parameter.param.name); });

// Documents made by other programs are whole, and every cut of one is not.
TEST(WholeDocumentRealFilesTest, ARealDocumentIsWholeAndNoCutOfItIs)
{
    // A file that is not installed is skipped with a note rather than failing the test.
    for (const auto& [path, type] : {std::pair{kRealXml, ContentType::Xml}, std::pair{kRealPdf, ContentType::Pdf}}) {
        if (!fs::exists(path)) {
            std::printf("[   NOTE   ] %s is not installed\n", path);
            continue;
        }
        const std::string document = test::readFile(path);
        // The whole file serves as its own upload, both for this check and for every cut below.
        EXPECT_EQ(incompleteDocumentReason(document, type, document), std::nullopt) << path;
        for (int part = 1; part < 16; ++part) {
            // Cuts fall at part/16 of the size for parts 1 to 15. A 1600-byte file is cut after
            // 100, 200, … 1500 bytes; multiplying before dividing keeps small files from all
            // cutting at zero.
            const std::size_t cut = document.size() * static_cast<std::size_t>(part) / 16;
            EXPECT_NE(incompleteDocumentReason(document.substr(0, cut), type, document), std::nullopt)
                << path << " cut after " << cut << " bytes";
        }
    }
}

}  // namespace
}  // namespace sidrel::TrustedProfile
