/*
 * Tests reading signatures from PDF content: one entry per signature form field, in field order,
 * each with type, subject, identifier, signing time and certificates. Documents come from a test
 * builder that signs a shared blank PDF, or are assembled by hand from object strings to cover
 * form-tree edge cases. One parameterised table pairs documents with their expected entries. A
 * second lists documents whose reading must throw a SignerException with a fixed message and an
 * inner cause, printing nothing to stderr. Further tests cover signing-time conversion, PAdES
 * certificate lists and verification of builder output by an external tool.
 */
#include "reading/SignaturesReader.h"

#include "base/ExceptionExtensions.h"
#include "io/MemoryStream.h"
#include "signing/SignerException.h"
#include "support/ScopedTimeZone.h"
#include "support/TempDir.h"
#include "support/TestPdf.h"
#include "support/TestPki.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <ostream>

namespace sidrel {
namespace {

using test::TestPdf;

// The address of the returned certificate is stored in signature descriptions, so the object must
// outlive every description that points at it.
const test::TestCertificate& janKowalski()
{
    return test::sharedCertificate({{"C", "PL"}, {"CN", "Jan Kowalski"}, {"serialNumber", "PNOPL-12345678901"}});
}

const test::TestCertificate& annaNowak()
{
    return test::sharedCertificate({{"C", "PL"}, {"CN", "Anna Nowak"}, {"serialNumber", "TINPL-5260250274"}});
}

const std::string& blankPdf()
{
    // Built once on first use and shared by every case; it has two pages.
    static const std::string pdf = TestPdf::create(2);
    return pdf;
}

// The signer plus the shared CA certificate as an extra certificate in the message. The PAdES
// cases expect that extra certificate to be left out of Certificates().
TestPdf::Signature pades(const test::TestCertificate& signer)
{
    TestPdf::Signature signature;
    signature.signer = &signer;
    signature.extraCertificates = {&test::sharedTestCa().certificate()};
    return signature;
}

// Signs the blank PDF once per description, feeding each result into the next signing. Fields are
// therefore named Signature1, Signature2 and so on, in the order given, which is the order the
// entries must come back in.
std::string signedPdf(std::vector<TestPdf::Signature> signatures)
{
    std::string pdf = blankPdf();
    int number = 1;
    for (TestPdf::Signature& signature : signatures) {
        signature.fieldName = "Signature" + std::to_string(number++);
        pdf = TestPdf::addSignature(pdf, signature);
    }
    return pdf;
}

SignaturesReader readPdf(const std::string& pdf)
{
    MemoryStream source(pdf);
    return SignaturesReader(source, ContentType::Pdf);
}

// Expected values for one entry. signingTime states only whether a time is present, and
// certificates is the number listed.
struct Expected {
    SignType type;
    std::optional<std::string> subject;
    std::optional<std::string> idFull;
    bool signingTime;
    std::size_t certificates;
};

struct PdfCase {
    const char* name;
    // Built lazily inside the test, so a builder failure is reported against that case rather than
    // during instantiation.
    std::function<std::string()> pdf;
    std::vector<Expected> entries;
};

std::ostream& operator<<(std::ostream& out, const PdfCase& c)
{
    return out << c.name;
}

class PdfScanTest : public testing::TestWithParam<PdfCase> {};

TEST_P(PdfScanTest, ReadsEachSignatureField)
{
    const PdfCase& c = GetParam();
    const std::string pdf = c.pdf();
    const SignaturesReader reader = readPdf(pdf);
    // Checked as an assertion before the loop, because the loop indexes the reader's entries by
    // the expected index.
    ASSERT_EQ(reader.Signatures().Count(), c.entries.size());
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
        SCOPED_TRACE(i);
        const SignatureInfo& entry = reader.Signatures()[i];
        EXPECT_EQ(entry.Type(), c.entries[i].type);
        EXPECT_EQ(entry.Subject(), c.entries[i].subject);
        EXPECT_EQ(entry.IdFull(), c.entries[i].idFull);
        EXPECT_EQ(entry.SigningTime().has_value(), c.entries[i].signingTime);
        EXPECT_EQ(entry.Certificates().size(), c.entries[i].certificates);
        // Every PDF entry, whatever its type, points back to a PDF signature source.
        EXPECT_TRUE(std::holds_alternative<PdfSignatureSource>(entry.Signature()));
    }
    // After scanning, the reader reports position 0 and holds the whole original content.
    EXPECT_EQ(reader.Position(), 0);
    EXPECT_EQ(reader.Content(), pdf);
}

// The expectations pair serialNumber PNOPL-12345678901 with IdFull PL:12345678901, and
// TINPL-5260250274 with PL:5260250274.
const Expected kJan{SignType::PodpisKwalifikowany, "Jan Kowalski", "PL:12345678901", true, 1};
const Expected kAnna{SignType::PodpisKwalifikowany, "Anna Nowak", "PL:5260250274", true, 1};
// The result for a field that has a signing time but no usable signer: no subject, no identifier
// and no certificates.
const Expected kUnknown{SignType::Nieznany, std::nullopt, std::nullopt, true, 0};

TestPdf::Signature withContents(std::string contents)
{
    // No signer is set, so the raw bytes given here become /Contents as they are. This is used for
    // damaged or foreign messages.
    TestPdf::Signature signature;
    signature.contents = std::move(contents);
    return signature;
}

TestPdf::Signature withSubFilter(TestPdf::Signature signature, std::string subFilter)
{
    signature.subFilter = std::move(subFilter);
    return signature;
}

// A signature field made by hand: objects 1 catalog, 2 pages, 3 page, then
// the given field objects from 4 on.
std::string handMade(const std::string& fields, const std::vector<std::string>& fieldObjects)
{
    // The catalog's AcroForm takes the Fields array text as given, so cases can refer to objects
    // from 4 on, and can list one object twice.
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields " + fields + " >> >>",
                                        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>"};
    objects.insert(objects.end(), fieldObjects.begin(), fieldObjects.end());
    return test::assemblePdf(objects);
}

// A signature value with a handler the reader does not decode, plus a date. Every field in the
// hand-made cases that points at it yields the unknown entry.
const std::string kOtherValue = "<< /Type /Sig /SubFilter /ETSI.RFC3161 /M (D:20240506070809Z) >>";

INSTANTIATE_TEST_SUITE_P(
    Documents, PdfScanTest,
    testing::Values(
        PdfCase{"NoForm", [] { return blankPdf(); }, {}},
        PdfCase{"PAdES", [] { return signedPdf({pades(janKowalski())}); }, {kJan}},
        PdfCase{"TwoSignaturesInOrder", [] { return signedPdf({pades(janKowalski()), pades(annaNowak())}); },
                {kJan, kAnna}},
        PdfCase{"PublicKeyDetachedListsEveryCertificate",
                [] { return signedPdf({withSubFilter(pades(janKowalski()), "adbe.pkcs7.detached")}); },
                {{SignType::PodpisKwalifikowany, "Jan Kowalski", "PL:12345678901", true, 2}}},
        PdfCase{"PublicKeySha1", [] { return signedPdf({withSubFilter(pades(annaNowak()), "adbe.pkcs7.sha1")}); },
                {{SignType::PodpisKwalifikowany, "Anna Nowak", "PL:5260250274", true, 2}}},
        PdfCase{"X509RsaSha1ReadsTheCertArray",
                [] {
                    // The expected entry takes its subject from the /Cert array rather than from
                    // the signer in /Contents, and it lists both certificates of that array.
                    TestPdf::Signature signature = withSubFilter(pades(janKowalski()), "adbe.x509.rsa_sha1");
                    signature.cert = "[" + test::pdfHexString(test::sharedTestCa().certificate().certificateDer()) + " " +
                                     test::pdfHexString(annaNowak().certificateDer()) + "]";
                    return signedPdf({signature});
                },
                {{SignType::PodpisKwalifikowany, "Anna Nowak", "PL:5260250274", true, 2}}},
        PdfCase{"X509RsaSha1ReadsASingleCert",
                [] {
                    TestPdf::Signature signature;
                    signature.subFilter = "adbe.x509.rsa_sha1";
                    // A single hex string instead of an array is accepted too, and no signer is
                    // set at all.
                    signature.cert = test::pdfHexString(janKowalski().certificateDer());
                    return signedPdf({signature});
                },
                {kJan}},
        PdfCase{"OtherHandlerGivesOnlyTheSigningTime",
                [] { return signedPdf({withSubFilter(pades(janKowalski()), "ETSI.RFC3161")}); }, {kUnknown}},
        PdfCase{"NoSubFilter", [] { return signedPdf({withSubFilter(pades(janKowalski()), "")}); }, {kUnknown}},
        PdfCase{"TrustedProfileReasonInUtf16",
                [] {
                    TestPdf::Signature signature = pades(janKowalski());
                    signature.reason =
                        test::pdfTextString("Podpis zaufany: IMIĘ NAZWISKO, PESEL: 12345678901, PZ ID: 7f3c9a");
                    return signedPdf({signature});
                },
                {{SignType::ProfilZaufany, "IMIĘ NAZWISKO", "12345678901", true, 0}}},
        PdfCase{"TrustedProfileReasonInPdfDocEncoding",
                [] {
                    TestPdf::Signature signature = pades(janKowalski());
                    // The expected subject shows the byte after J being read through
                    // PDFDocEncoding. An empty PESEL gives an IdFull that is present but empty.
                    signature.reason = test::pdfLiteralString("Podpisano: J\xD3ZEF NOWAK, PESEL: , PZ ID: x");
                    return signedPdf({signature});
                },
                {{SignType::ProfilZaufany, "JÓZEF NOWAK", "", true, 0}}},
        PdfCase{"OtherReasonKeepsTheCertificate",
                [] {
                    TestPdf::Signature signature = pades(janKowalski());
                    // A reason without that pattern leaves the entry as a qualified signature.
                    signature.reason = test::pdfTextString("Zatwierdzam treść dokumentu");
                    return signedPdf({signature});
                },
                {kJan}},
        PdfCase{"SignerNamedByKeyIdentifier",
                [] {
                    TestPdf::Signature signature = pades(janKowalski());
                    // Naming the signer by key identifier yields the unknown entry.
                    signature.signerByKeyId = true;
                    return signedPdf({signature});
                },
                {kUnknown}},
        PdfCase{"SignerCertificateAlone",
                [] {
                    TestPdf::Signature signature = pades(janKowalski());
                    // With no extra certificate in the message, the signer's own certificate is
                    // still found.
                    signature.extraCertificates.clear();
                    return signedPdf({signature});
                },
                {kJan}},
        PdfCase{"SignerCertificateNotInTheMessage",
                [] {
                    TestPdf::Signature signature = pades(janKowalski());
                    signature.withoutSignerCertificate = true;
                    return signedPdf({signature});
                },
                {kUnknown}},
        PdfCase{"MessageWithoutSigner",
                [] {
                    TestPdf::Signature signature = pades(janKowalski());
                    signature.signer = nullptr;
                    // A message with certificates but no signer info is unknown under the default
                    // handler. The same message with adbe.pkcs7.detached, in the next case, still
                    // yields the certificate holder.
                    signature.certificatesOnly = true;
                    signature.extraCertificates = {&janKowalski()};
                    return signedPdf({signature});
                },
                {kUnknown}},
        PdfCase{"PublicKeyMessageWithoutSigner",
                [] {
                    TestPdf::Signature signature = withSubFilter(pades(janKowalski()), "adbe.pkcs7.detached");
                    signature.signer = nullptr;
                    signature.certificatesOnly = true;
                    signature.extraCertificates = {&janKowalski()};
                    return signedPdf({signature});
                },
                {kJan}},
        PdfCase{"ReservedButEmptyContents",
                [] {
                    // /Contents is reserved but nothing is written into it. The entry is still
                    // unknown but keeps the field's signing time.
                    TestPdf::Signature signature;
                    return signedPdf({signature});
                },
                {kUnknown}},
        // A /Contents that is no signed-data message counts as none.
        PdfCase{"ContentsThatIsNoCms", [] { return signedPdf({withContents("to nie jest CMS")}); }, {kUnknown}},
        PdfCase{"ContentsWithBytesAfterTheMessage",
                [] {
                    const std::string pdf = signedPdf({pades(janKowalski())});
                    // Read the message back and append a stray byte to it.
                    const auto start = pdf.find("/Contents <") + 11;
                    // Takes the hex between "/Contents <" (11 characters) and ">" from a real
                    // signature.
                    std::string hex = pdf.substr(start, pdf.find('>', start) - start);
                    // Strips trailing "00" pairs of padding before the hex is decoded back to
                    // bytes.
                    while (hex.size() >= 2 && hex.substr(hex.size() - 2) == "00")
                        hex.resize(hex.size() - 2);
                    std::string der;
                    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
                        der += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
                    // One stray 0x01 after the message, followed by zero padding, must make the
                    // whole message count as none.
                    return signedPdf({withContents(der + "\x01" + std::string(16, '\0'))});
                },
                {kUnknown}},
        PdfCase{"EnvelopedDataInsteadOfSignedData",
                [] {
                    // ContentInfo with the enveloped-data type and empty content.
                    return signedPdf({withContents(
                        std::string("\x30\x0D\x06\x09\x2A\x86\x48\x86\xF7\x0D\x01\x07\x03\xA0\x00", 15))});
                },
                {kUnknown}},
        PdfCase{"PublicKeyWithADamagedMessage",
                [] { return signedPdf({withSubFilter(withContents("\x30\x82\xFF"), "adbe.pkcs7.detached")}); },
                {kUnknown}},
        PdfCase{"DamagedMessageBeforeAGoodOne",
                [] { return signedPdf({withContents("uszkodzony"), pades(janKowalski())}); }, {kUnknown, kJan}},
        PdfCase{"NoSigningTime",
                [] {
                    TestPdf::Signature signature = pades(janKowalski());
                    // With no time written, the entry keeps its other values but has no signing
                    // time.
                    signature.signingTime.reset();
                    return signedPdf({signature});
                },
                {{SignType::PodpisKwalifikowany, "Jan Kowalski", "PL:12345678901", false, 1}}},
        PdfCase{"UnreadableSigningTime",
                [] {
                    TestPdf::Signature signature = pades(janKowalski());
                    // A string that is not a PDF date leaves the time empty; it does not fail the
                    // read.
                    signature.signingTime = "(wczoraj)";
                    return signedPdf({signature});
                },
                {{SignType::PodpisKwalifikowany, "Jan Kowalski", "PL:12345678901", false, 1}}},
        PdfCase{"SigningTimeThatIsNoString",
                [] {
                    TestPdf::Signature signature = pades(janKowalski());
                    // Written bare, the value is not a string object, and it is ignored the same
                    // way.
                    signature.signingTime = "20240506";
                    return signedPdf({signature});
                },
                {{SignType::PodpisKwalifikowany, "Jan Kowalski", "PL:12345678901", false, 1}}},
        PdfCase{"FieldTypeInheritedThroughKids",
                [] {
                    // Field 4 passes /FT /Sig down to its kids. Fields a and c (c through b) carry
                    // values, so two entries result, while b, which only has kids, yields none.
                    return handMade("[4 0 R]", {"<< /FT /Sig /T (grupa) /Kids [5 0 R 6 0 R] >>",
                                                "<< /Parent 4 0 R /T (a) /V 7 0 R >>",
                                                "<< /Parent 4 0 R /T (b) /Kids [8 0 R] >>", kOtherValue,
                                                "<< /Parent 6 0 R /T (c) /V 7 0 R >>"});
                },
                {kUnknown, kUnknown}},
        PdfCase{"FieldsThatAreNoSignatureOrHaveNoValue",
                [] {
                    // None yields an entry. These are a text field whose kid 8 has a value and
                    // inherits /Tx, a signature field without /V, one whose /V is a string, and
                    // field 7 with no type in its chain.
                    return handMade("[4 0 R 5 0 R 6 0 R 7 0 R]",
                                    {"<< /FT /Tx /T (tekst) /V (abc) /Kids [8 0 R] >>", "<< /FT /Sig /T (pusty) >>",
                                     "<< /FT /Sig /T (zly) /V (tekst) >>", "<< /T (bez typu) /V 9 0 R >>",
                                     "<< /T (dziecko tekstu) /V 9 0 R >>", kOtherValue});
                },
                {}},
        PdfCase{"KidsLoop",
                [] {
                    // Object 5 lists itself and 4 as kids. The walk must stop, yielding the single
                    // field that has a value.
                    return handMade("[4 0 R]", {"<< /FT /Sig /T (a) /V 6 0 R /Kids [5 0 R] >>",
                                                "<< /T (b) /Kids [4 0 R 5 0 R] >>", kOtherValue});
                },
                {kUnknown}},
        PdfCase{"WidgetsRepeatingTheValueAreNoFieldsOfTheirOwn",
                [] {
                    // Widgets that repeat the parent's /V add no entries of their own, so only one
                    // entry results.
                    return handMade("[4 0 R]", {"<< /FT /Sig /T (a) /V 7 0 R /Kids [5 0 R 6 0 R] >>",
                                                "<< /Type /Annot /Subtype /Widget /Parent 4 0 R /V 7 0 R >>",
                                                "<< /Type /Annot /Subtype /Widget /Parent 4 0 R /V 7 0 R >>",
                                                kOtherValue});
                },
                {kUnknown}},
        PdfCase{"FieldsListedTwice", [] { return handMade("[4 0 R 4 0 R]", {"<< /FT /Sig /T (a) /V 5 0 R >>", kOtherValue}); },
                {kUnknown}},
        PdfCase{"BrokenCrossReferenceIsRecovered",
                [] {
                    std::string pdf = signedPdf({pades(janKowalski())});
                    // Shift every offset of the first table.
                    const auto table = pdf.find("xref\n0 ");
                    // For each " 00000 n" within 400 bytes of the first table, the digit before it
                    // is raised by one, with 9 wrapping to 0. In-use entries then point at wrong
                    // offsets, and the objects must be recovered.
                    for (auto at = pdf.find(" 00000 n", table); at != std::string::npos && at < table + 400;
                         at = pdf.find(" 00000 n", at + 1))
                        pdf[at - 1] = pdf[at - 1] == '9' ? '0' : static_cast<char>(pdf[at - 1] + 1);
                    return pdf;
                },
                {kJan}},
        PdfCase{"RootThatIsNoCatalog", [] { return test::assemblePdf({"<< /Type /Pages /Kids [] /Count 0 >>"}); },
                {}}),
    [](const testing::TestParamInfo<PdfCase>& caseInfo) { return std::string(caseInfo.param.name); });

// A document whose reading must throw.
struct PdfFailureCase {
    const char* name;
    std::function<std::string()> pdf;
};

std::ostream& operator<<(std::ostream& out, const PdfFailureCase& c)
{
    return out << c.name;
}

class PdfScanFailureTest : public testing::TestWithParam<PdfFailureCase> {};

TEST_P(PdfScanFailureTest, FailsWithTheScanMessageWrappingTheCause)
{
    const std::string pdf = GetParam().pdf();
    MemoryStream source(pdf);
    // Stderr is captured so the test also checks that a failing read prints nothing.
    testing::internal::CaptureStderr();
    try {
        SignaturesReader reader(source, ContentType::Pdf);
        // Reached only when construction did not throw.
        ADD_FAILURE() << "the reading did not fail";
    } catch (const SignerException& e) {
        EXPECT_EQ(e.message(), "Podczas analizowania podpisywanej treści napotkano problem!");
        // The message is fixed for every cause. The original failure is kept as the inner
        // exception.
        EXPECT_TRUE(e.inner());
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Documents, PdfScanFailureTest,
    testing::Values(
        PdfFailureCase{"GarbledCrossReference",
                       [] {
                           std::string pdf = handMade("[4 0 R]", {"<< /FT /Sig /T (a) /V 5 0 R >>", kOtherValue});
                           // Replaces everything from the xref keyword up to the trailer with text
                           // that is not a table.
                           const auto table = pdf.find("xref\n");
                           pdf.replace(table, pdf.find("trailer") - table, "garbage\n");
                           return pdf;
                       }},
        // qpdf, poppler and mupdf repair it as they open it, but no update
        // can be linked to its last section.
        PdfFailureCase{"StartxrefToTheWrongOffset",
                       [] {
                           std::string pdf = signedPdf({pades(janKowalski())});
                           // One byte past the section's start.
                           const auto digits = pdf.rfind("startxref\n") + 10;
                           const auto end = pdf.find('\n', digits);
                           // The digits start 10 characters after "startxref", past its newline.
                           // The number is parsed and written back one higher.
                           const long offset = std::stol(pdf.substr(digits, end - digits));
                           pdf.replace(digits, end - digits, std::to_string(offset + 1));
                           return pdf;
                       }},
        PdfFailureCase{"StartxrefBeyondTheEnd",
                       [] {
                           std::string pdf = blankPdf();
                           const auto digits = pdf.rfind("startxref\n") + 10;
                           // Points far past the end of this small file.
                           pdf.replace(digits, pdf.find('\n', digits) - digits, "99999999");
                           return pdf;
                       }},
        PdfFailureCase{"X509RsaSha1CertThatDoesNotDecode",
                       [] {
                           TestPdf::Signature signature;
                           signature.subFilter = "adbe.x509.rsa_sha1";
                           // A literal string that is not a DER certificate. Unlike damaged
                           // /Contents, which gives an unknown entry, this makes the whole read
                           // throw.
                           signature.cert = "(to nie certyfikat)";
                           return signedPdf({signature});
                       }},
        PdfFailureCase{"NoPdfAtAll", [] { return std::string("to nie jest PDF"); }},
        PdfFailureCase{"XmlGivenAsPdf", [] { return std::string("<?xml version=\"1.0\"?><Faktura/>"); }},
        PdfFailureCase{"Empty", [] { return std::string(); }},
        PdfFailureCase{"HeaderOnly", [] { return std::string("%PDF-1.7\n%%EOF\n"); }},
        PdfFailureCase{"NoTrailer",
                       [] {
                           const std::string pdf = handMade("[4 0 R]", {"<< /FT /Sig /T (a) /V 5 0 R >>", kOtherValue});
                           // Cuts the file just before xref, so no table, trailer or startxref
                           // remains.
                           return pdf.substr(0, pdf.find("xref"));
                       }}),
    [](const testing::TestParamInfo<PdfFailureCase>& caseInfo) { return std::string(caseInfo.param.name); });

TEST(PdfScanTest, SigningTimeIsTheSignaturesOwn)
{
    // Fixes the local zone, so 07:08:09 UTC on 6 January is expected to read as 08:08:09 local
    // time.
    const test::ScopedTimeZone zone(test::kPolishTimeZone);
    TestPdf::Signature signature = pades(janKowalski());
    signature.signingTime = "(D:20240106070809Z)";
    const SignaturesReader reader = readPdf(signedPdf({signature}));
    EXPECT_EQ(reader.Signatures()[0].SigningTime(), DateTime(2024, 1, 6, 8, 8, 9, DateTimeKind::Local));
}

TEST(PdfScanTest, PadesListsTheSignerCertificateOnly)
{
    // The shared CA certificate is in the message but is neither listed nor matched by Contains.
    const SignaturesReader reader = readPdf(signedPdf({pades(janKowalski())}));
    ASSERT_EQ(reader.Signatures()[0].Certificates().size(), 1u);
    EXPECT_EQ(reader.Signatures()[0].Certificates()[0].Der(), janKowalski().certificateDer());
    EXPECT_TRUE(reader.Signatures().Contains(Certificate::fromDer(janKowalski().certificateDer())));
    EXPECT_FALSE(reader.Signatures().Contains(Certificate::fromDer(test::sharedTestCa().certificate().certificateDer())));
}

// The signed documents of the test builder are what a verifier accepts, so
// the reading is tested on real signatures.
TEST(TestPdfTest, SignaturesVerifyWithPdfsig)
{
    const test::TempDir dir;
    const auto path = dir.write("signed.pdf", signedPdf({pades(janKowalski()), pades(annaNowak())}));
    // SIDREL_PDFSIG names the verifier executable. Stderr is merged into the output so that any
    // diagnostics appear in failure messages.
    const std::string command = std::string(SIDREL_PDFSIG) + " " + path.string() + " 2>&1";
    // pclose runs when the pointer goes out of scope, also on an early assertion return.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    std::string output;
    char buffer[4096];
    // Reads until fread returns 0 at the end of the output.
    while (const std::size_t read = std::fread(buffer, 1, sizeof buffer, pipe.get()))
        output.append(buffer, read);
    EXPECT_NE(output.find("Signature #2"), std::string::npos) << output;
    // Both signatures must be reported, and each occurrence of the validity line is counted;
    // exactly two are expected.
    std::size_t valid = 0;
    for (auto at = output.find("Signature is Valid."); at != std::string::npos;
         at = output.find("Signature is Valid.", at + 1))
        ++valid;
    EXPECT_EQ(valid, 2u) << output;
    EXPECT_NE(output.find("Jan Kowalski"), std::string::npos) << output;
}

}  // namespace
}  // namespace sidrel
