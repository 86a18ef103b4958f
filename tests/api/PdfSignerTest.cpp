/*
 * Tests pdf::PdfSigner end to end. Each case builds or rewrites a sample PDF, signs it with the
 * suite's shared certificate and key, and inspects the output with qpdf and pdfsig. SigningWorld
 * is created once in SetUpTestSuite and dropped in TearDownTestSuite, so every test reaches it
 * through the static world_. expectSignedCopyOf is the common acceptance check: the input must
 * survive byte for byte as a prefix, qpdf must accept the file, and pdfsig must report valid
 * signatures. SignedPdf parses the output in memory and gives lookups for the AcroForm, fields by
 * /T, widgets, their pages and page annotations. Parameterized suites repeat the checks over input
 * layouts and over forms that ask viewers to redraw fields.
 */
#include "pdf/PdfSigner.h"

#include "base/Clock.h"
#include "base/Error.h"
#include "kit/KitError.h"
#include "schemes/Defaults.h"
#include "signing/SignerException.h"
#include "support/PdfSamples.h"
#include "support/PdfVerification.h"
#include "support/TempDir.h"
#include "support/TestPdf.h"
#include "support/TestPki.h"
#include "support/TestSigningKey.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <regex>

namespace sidrel::test {
namespace {

// One CA, one signer and one NSS database that trusts the CA, for the
// whole suite (certutil is slow).
struct SigningWorld {
    TestCa ca;
    TestCertificate signer;
    Certificate certificate;
    TestSigningKey key;
    NssTrustStore trust;

    // Members are constructed in declaration order. ca exists before signer is issued by it,
    // certificate and key are taken from signer, and trust is built last from ca.
    SigningWorld()
        : ca("Sidrel Test CA", KeyType::Rsa),
          signer(ca.issue(signerRequest())),
          certificate(signer.x509()),
          key(signer.key()),
          trust(ca)
    {
    }

    // Static so EcKeySignsToo can reuse the same subject with a different key type.
    static CertificateRequest signerRequest()
    {
        CertificateRequest request;
        request.subject = {{"C", "PL"}, {"O", "Firma Testowa"}, {"CN", "Łukasz Żółć"},
                           {"serialNumber", "PNOPL-12345678901"}};
        return request;
    }
};

// Looks up a built-in parameter set by name and deserializes it; the name must be one of the
// built-in sets.
Parameters builtinSet(const char* name)
{
    return Parameters::Deserialize(*Defaults::Parameters(name));
}

class PdfSignerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { world_ = std::make_unique<SigningWorld>(); }
    static void TearDownTestSuite() { world_.reset(); }

    static std::string sign(std::string_view input, const PAdESParameters& parameters)
    {
        // Builds a fresh signer for each call, always with the shared certificate and key.
        return pdf::PdfSigner(world_->certificate, world_->key).sign(input, parameters);
    }

    // The output keeps the input as its first bytes, passes qpdf --check,
    // and pdfsig finds `count` signature fields, every widget of each valid,
    // the last field's signature over the whole file.
    void expectSignedCopyOf(const std::string& input, const std::string& output, std::size_t count = 1)
    {
        // This is an ASSERT rather than an EXPECT because the prefix comparison below needs an
        // output at least as long as the input.
        ASSERT_GT(output.size(), input.size());
        EXPECT_EQ(output.compare(0, input.size(), input), 0) << "the input's bytes changed";
        const auto file = folder_.write("signed.pdf", output);
        const QpdfCheckResult check = qpdfCheck(file);
        EXPECT_TRUE(check.passed) << check.output;
        const PdfsigResult verified = pdfsig(file, world_->trust);
        std::vector<std::string> fields;
        for (const PdfsigSignature& signature : verified.signatures) {
            // pdfsig lists one entry per widget, and a field with a widget on every page yields
            // adjacent entries with the same name. Only a change of name starts a new field in the
            // count.
            if (fields.empty() || fields.back() != signature.fieldName)
                fields.push_back(signature.fieldName);
            EXPECT_EQ(signature.validation, "Signature is Valid.") << verified.output;
            // pdfsig (poppler 22.12 with NSS) checks the certificate of the
            // first entry only; later entries with the same certificate get
            // "Unknown issue with Certificate or corrupted data."
            if (&signature == &verified.signatures.front()) {
                EXPECT_EQ(signature.certificateValidation, "Certificate is Trusted.") << verified.output;
            }
            EXPECT_EQ(signature.signatureType, "ETSI.CAdES.detached") << verified.output;
            // Only the last field may cover the whole file, and it is named Signature<count>. For
            // example, with count 2 only "Signature2" must report the total document signed,
            // because the later update follows "Signature1".
            EXPECT_EQ(signature.totalDocumentSigned, signature.fieldName == "Signature" + std::to_string(count))
                << verified.output;
        }
        // The number of distinct fields must equal count. This relies on the entries of one field
        // being listed together.
        EXPECT_EQ(fields.size(), count) << verified.output;
    }

    static std::unique_ptr<SigningWorld> world_;
    TempDir folder_;
};

std::unique_ptr<SigningWorld> PdfSignerTest::world_;

// A signed document read back with qpdf.
class SignedPdf {
public:
    // processMemoryFile reads from the given buffer, so the bytes are kept in bytes_. bytes_ is
    // declared before qpdf_, so it is built before qpdf_ and destroyed after it.
    explicit SignedPdf(std::string bytes) : bytes_(std::move(bytes))
    {
        qpdf_.setSuppressWarnings(true);
        qpdf_.processMemoryFile("signed", bytes_.data(), bytes_.size());
        // Page handles are collected once, in document order; pageIndexOf returns an index into
        // this order.
        for (auto& page : QPDFPageDocumentHelper(qpdf_).getAllPages())
            pages_.push_back(page.getObjectHandle());
    }

    QPDFObjectHandle acroForm() { return qpdf_.getRoot().getKey("/AcroForm"); }
    std::vector<QPDFObjectHandle> fields() { return acroForm().getKey("/Fields").getArrayAsVector(); }
    // Searches only the top-level /Fields entries by their /T. With no match it returns a null
    // handle.
    QPDFObjectHandle field(const std::string& name)
    {
        for (auto& field : fields())
            if (field.getKey("/T").isString() && field.getKey("/T").getUTF8Value() == name)
                return field;
        return QPDFObjectHandle::newNull();
    }
    // The signature dictionary is the field's value, /V.
    QPDFObjectHandle signature(const std::string& name) { return field(name).getKey("/V"); }
    std::vector<QPDFObjectHandle> widgets(const std::string& name)
    {
        QPDFObjectHandle f = field(name);
        // A field with /Kids has separate widget annotations. Otherwise the field and its single
        // widget are one object, which is returned as the only widget.
        return f.hasKey("/Kids") ? f.getKey("/Kids").getArrayAsVector() : std::vector<QPDFObjectHandle>{f};
    }
    int pageIndexOf(QPDFObjectHandle widget)
    {
        for (std::size_t i = 0; i < pages_.size(); ++i)
            if (pages_[i].getObjGen() == widget.getKey("/P").getObjGen())
                return static_cast<int>(i);
        return -1;
    }
    std::vector<QPDFObjectHandle> annotations(std::size_t page)
    {
        QPDFObjectHandle annots = pages_.at(page).getKey("/Annots");
        // A page without /Annots, or with a non-array value, yields an empty list.
        return annots.isArray() ? annots.getArrayAsVector() : std::vector<QPDFObjectHandle>{};
    }
    static std::vector<double> numbers(QPDFObjectHandle array)
    {
        std::vector<double> values;
        for (auto& item : array.getArrayAsVector())
            values.push_back(item.getNumericValue());
        return values;
    }

private:
    std::string bytes_;
    QPDF qpdf_;
    std::vector<QPDFObjectHandle> pages_;
};

struct InputCase {
    const char* name;
    std::function<std::string()> make;
    // Names a built-in parameter set to load by name.
    const char* builtinSet;  // nullptr: the default parameters
};

class PdfSignerInputTest : public PdfSignerTest, public ::testing::WithParamInterface<InputCase> {};

TEST_P(PdfSignerInputTest, AppendsOneVerifiableUpdate)
{
    const std::string input = GetParam().make();
    // A null set name falls back to default-constructed Parameters.
    const Parameters parameters = GetParam().builtinSet ? builtinSet(GetParam().builtinSet) : Parameters();
    const std::string output = sign(input, *parameters.PAdES);
    expectSignedCopyOf(input, output);
}

// The inputs are lambdas, so each PDF is built when its test runs, not during static
// initialization. They cover table, stream, hybrid and linearized cross-references, direct and
// indirect forms, inherited rotation, shared or looping /Annots and a hundred pages.
const InputCase kInputs[] = {
    {"ClassicTable", [] { return classicPdf(1); }, "ParametryTarnel"},
    {"ObjectStreams", [] { return objectStreamPdf(2); }, "ParametryBrivo"},
    {"Hybrid", [] { return hybridPdf(); }, "ParametryTolmek"},
    {"Linearized", [] { return rewriteWithQpdf(classicPdf(3), {"--linearize"}); }, "ParametryTarnel"},
    {"LinearizedObjectStreams",
     [] { return rewriteWithQpdf(classicPdf(3), {"--linearize", "--object-streams=generate"}); }, nullptr},
    {"IndirectAcroForm", [] { return acroFormPdf(false); }, "ParametryTarnel"},
    {"DirectAcroForm", [] { return acroFormPdf(true); }, "ParametryTarnel"},
    {"InheritedRotated", [] { return inheritedRotatedPdf(); }, "ParametryTarnel"},
    {"SharedAnnots", [] { return sharedAnnotsPdf(); }, nullptr},
    {"AnnotsLoop", [] { return annotsLoopPdf(); }, "ParametryTarnel"},
    {"ThreePages", [] { return classicPdf(3); }, "ParametryTarnel"},
    {"HundredPagesOnEveryPage", [] { return classicPdf(100); }, nullptr},
};

// The case's name becomes the gtest name, so each name must be unique and a valid identifier.
INSTANTIATE_TEST_SUITE_P(Inputs, PdfSignerInputTest, ::testing::ValuesIn(kInputs),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Reads the offset after the last "startxref"; the 9 skips the keyword and stoll skips the
// whitespace. For example, "startxref\n1234\n%%EOF" gives 1234.
std::int64_t lastStartXref(const std::string& file)
{
    const std::size_t at = file.rfind("startxref");
    return std::stoll(file.substr(at + 9));
}

// The largest /Size of the file's trailers (a linearized file has two).
int trailerSize(const std::string& file)
{
    int size = 0;
    // Scans the whole file as text and keeps the largest value; "/Size 7" in one trailer and
    // "/Size 12" in another give 12.
    const std::regex pattern("/Size\\s+(\\d+)");
    for (auto it = std::sregex_iterator(file.begin(), file.end(), pattern); it != std::sregex_iterator(); ++it)
        size = std::max(size, std::stoi((*it)[1]));
    return size;
}

TEST_F(PdfSignerTest, UpdateHasTheCrossReferenceKindOfTheFilesLastSection)
{
    const struct {
        const char* name;
        std::string input;
        bool stream;
    } cases[] = {
        {"table", classicPdf(1), false},
        {"stream", objectStreamPdf(1), true},
        {"hybrid", hybridPdf(), false},
        {"linearized", rewriteWithQpdf(classicPdf(2), {"--linearize"}), false},
        {"linearized stream", rewriteWithQpdf(classicPdf(2), {"--linearize", "--object-streams=generate"}), true},
    };
    const Parameters parameters;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = sign(c.input, *parameters.PAdES);
        const std::string update = output.substr(c.input.size());
        // The update copies the kind of the input's last section: a table gets an "xref" table, a
        // stream gets an /XRef stream, and the update never has a hybrid /XRefStm pointer.
        EXPECT_EQ(update.find("\nxref\n") != std::string::npos, !c.stream);
        EXPECT_EQ(update.find("/Type /XRef") != std::string::npos, c.stream);
        EXPECT_EQ(update.find("/XRefStm"), std::string::npos);
        // find returns the first "%%EOF", so equality with size − 6 means the update has exactly
        // one, followed by a single trailing byte.
        EXPECT_EQ(update.find("%%EOF"), update.size() - 6);
        std::smatch match;
        ASSERT_TRUE(std::regex_search(update, match, std::regex("/Prev (\\d+)")));
        // /Prev must point to the section the input's last startxref names, which links the update
        // into the existing chain.
        EXPECT_EQ(std::stoll(match[1]), lastStartXref(c.input));
        // The new objects begin at the old /Size; the signature is the first.
        ASSERT_TRUE(std::regex_search(update, match, std::regex("(\\d+) 0 obj\n<< /Type /Sig")));
        EXPECT_EQ(std::stoi(match[1]), trailerSize(c.input));
        // Each of /Root, /Info and /ID appears in the update exactly when the input had it.
        for (const char* key : {"/Root", "/Info", "/ID"})
            EXPECT_EQ(update.find(key) != std::string::npos, c.input.find(key) != std::string::npos) << key;
    }
}

TEST_F(PdfSignerTest, NewObjectsNeverReuseNumbersBelowTheTrailerSize)
{
    std::string input = classicPdf(1);
    const int size = trailerSize(input);
    // Replaces the last "/Size N" with "/Size 40", above any object the file holds; the length is
    // 6 for "/Size " plus N's digits.
    input.replace(input.rfind("/Size " + std::to_string(size)), 6 + std::to_string(size).size(), "/Size 40");
    const Parameters parameters;
    const std::string output = sign(input, *parameters.PAdES);
    const std::string update = output.substr(input.size());
    std::smatch match;
    ASSERT_TRUE(std::regex_search(update, match, std::regex("(\\d+) 0 obj\n<< /Type /Sig")));
    // Numbering starts at 40 even though lower numbers are unused; the signer must not fill the
    // gap.
    EXPECT_EQ(std::stoi(match[1]), 40);
    // The gap of unused numbers must still leave a file that qpdf accepts.
    EXPECT_TRUE(qpdfCheck(folder_.write("sized.pdf", output)).passed);
}

TEST_F(PdfSignerTest, SecondSignatureKeepsTheFirstValid)
{
    const Parameters parameters = builtinSet("ParametryTarnel");
    const std::string input = objectStreamPdf(2);
    const std::string once = sign(input, *parameters.PAdES);
    // Signs the first output again, so the first signature must still verify after a second update
    // is appended.
    const std::string twice = sign(once, *parameters.PAdES);
    expectSignedCopyOf(once, twice, 2);
    SignedPdf read(twice);
    EXPECT_FALSE(read.signature("Signature1").isNull());
    EXPECT_FALSE(read.signature("Signature2").isNull());
    EXPECT_EQ(read.fields().size(), 2u);
}

TEST_F(PdfSignerTest, SecondSignatureOnEveryPageKeepsTheFirstValid)
{
    const Parameters parameters;  // the default widget goes on every page
    const std::string once = sign(classicPdf(3), *parameters.PAdES);
    const std::string twice = sign(once, *parameters.PAdES);
    expectSignedCopyOf(once, twice, 2);
    SignedPdf read(twice);
    EXPECT_EQ(read.widgets("Signature1").size(), 3u);
    EXPECT_EQ(read.widgets("Signature2").size(), 3u);
    // The second page holds one widget from each signature.
    EXPECT_EQ(read.annotations(1).size(), 2u);
}

TEST_F(PdfSignerTest, EncryptedDocumentIsRefused)
{
    const Parameters parameters;
    try {
        sign(encryptedPdf(), *parameters.PAdES);
        FAIL() << "signed an encrypted document";
    } catch (const SignerException& e) {
        EXPECT_EQ(e.message(), "Dokument został zaszyfrowany i nie może być podpisany!");
    }
}

TEST_F(PdfSignerTest, PageCountsBackFromTheEndAndStaysInTheDocument)
{
    const std::string input = classicPdf(3);
    const struct {
        int page;
        int expected;
    } cases[] = {{0, 0}, {1, 1}, {-1, 2}, {-3, 0}, {-100, 0}, {7, 2}};
    for (const auto& c : cases) {
        // Parameters are rebuilt in each iteration so the previous Page does not carry over.
        Parameters parameters = builtinSet("ParametryTarnel");
        parameters.PAdES->Signature->Page = c.page;
        SignedPdf read(sign(input, *parameters.PAdES));
        auto widgets = read.widgets("Signature1");
        ASSERT_EQ(widgets.size(), 1u);
        EXPECT_EQ(read.pageIndexOf(widgets[0]), c.expected) << "Page " << c.page;
    }
}

TEST_F(PdfSignerTest, SignatureDictionaryCarriesTheDescriptiveFields)
{
    // Fixes the time the signer reads, which is why /M below is known exactly.
    Clock::Override clock(DateTime(2025, 12, 16, 14, 5, 9, DateTimeKind::Utc));
    Parameters parameters;
    parameters.PAdES->Signature->Location = "Kraków";
    parameters.PAdES->Signature->ContactInfo = "jan@example.pl";
    SignedPdf read(sign(classicPdf(1), *parameters.PAdES));
    QPDFObjectHandle signature = read.signature("Signature1");
    EXPECT_EQ(signature.getKey("/Type").getName(), "/Sig");
    EXPECT_EQ(signature.getKey("/Filter").getName(), "/Adobe.PPKLite");
    EXPECT_EQ(signature.getKey("/SubFilter").getName(), "/ETSI.CAdES.detached");
    EXPECT_EQ(signature.getKey("/M").getUTF8Value(), "D:20251216140509Z");
    // Without AuthorName: the subject in the FromWho form.
    EXPECT_EQ(signature.getKey("/Name").getUTF8Value(), world_->certificate.SubjectName());
    EXPECT_EQ(signature.getKey("/Reason").getUTF8Value(), "Podpisano za pomocą podpisu kwalifikowanego aplikacją Tolmek");
    EXPECT_EQ(signature.getKey("/Location").getUTF8Value(), "Kraków");
    EXPECT_EQ(signature.getKey("/ContactInfo").getUTF8Value(), "jan@example.pl");

    parameters.PAdES->Signature->AuthorName = "Łukasz";
    parameters.PAdES->Signature->Reason = std::nullopt;
    parameters.PAdES->Signature->Location = std::nullopt;
    // UTF-16 is requested for every string. /ContactInfo then starts with the FE FF byte-order
    // mark even though it is plain ASCII.
    parameters.PAdES->Widget->SaveStringsInUnicodeEncoding = true;
    const std::string output = sign(classicPdf(1), *parameters.PAdES);
    SignedPdf again(output);
    signature = again.signature("Signature1");
    EXPECT_EQ(signature.getKey("/Name").getUTF8Value(), "Łukasz");
    EXPECT_FALSE(signature.hasKey("/Reason"));
    EXPECT_FALSE(signature.hasKey("/Location"));
    EXPECT_EQ(signature.getKey("/ContactInfo").getStringValue().substr(0, 2), "\xFE\xFF") << "UTF-16 asked for";
}

TEST_F(PdfSignerTest, ContentsIsSizedToTheSignature)
{
    const Parameters parameters;
    SignedPdf read(sign(classicPdf(1), *parameters.PAdES));
    const std::string contents = read.signature("Signature1").getKey("/Contents").getStringValue();
    const auto* bytes = reinterpret_cast<const unsigned char*>(contents.data());
    // d2i parses DER from the start of /Contents and advances `bytes` past the structure it read.
    // The distance it moved is the size actually used; the rest is padding.
    ossl::UniquePtr<CMS_ContentInfo> cms(d2i_CMS_ContentInfo(nullptr, &bytes, static_cast<long>(contents.size())));
    ASSERT_TRUE(cms);
    const auto used = static_cast<std::size_t>(bytes - reinterpret_cast<const unsigned char*>(contents.data()));
    // Fewer than 64 unused bytes shows that /Contents was reserved close to the signature's real
    // size.
    EXPECT_LT(contents.size() - used, 64u);
}

TEST_F(PdfSignerTest, InvisibleSignatureHasAHiddenZeroWidget)
{
    Parameters parameters = builtinSet("ParametryTarnel");
    parameters.PAdES->Signature->Invisible = true;
    const std::string input = classicPdf(2);
    const std::string output = sign(input, *parameters.PAdES);
    expectSignedCopyOf(input, output);
    SignedPdf read(output);
    auto widgets = read.widgets("Signature1");
    ASSERT_EQ(widgets.size(), 1u);
    EXPECT_EQ(SignedPdf::numbers(widgets[0].getKey("/Rect")), (std::vector<double>{0, 0, 0, 0}));
    // Bit 2 of /F is the Hidden annotation flag.
    EXPECT_TRUE(widgets[0].getKey("/F").getIntValue() & 2);
    EXPECT_FALSE(widgets[0].hasKey("/AP"));
}

TEST_F(PdfSignerTest, WidgetGoesOnTheSelectedPages)
{
    const struct {
        bool allPages;
        std::vector<std::int32_t> listed;
        int page;
        std::vector<int> expected;
    } cases[] = {
        {false, {}, 1, {1}},
        {true, {}, 0, {0, 1, 2, 3}},
        {false, {0, 2, 99, -5}, 1, {0, 1, 2}},
        {false, {3}, 3, {3}},
    };
    const std::string input = classicPdf(4);
    for (const auto& c : cases) {
        Parameters parameters = builtinSet("ParametryBrivo");
        parameters.PAdES->Widget->ShowOnAllPages = c.allPages;
        if (!c.listed.empty())
            parameters.PAdES->Widget->PagesToPlaceOn = c.listed;
        parameters.PAdES->Signature->Page = c.page;
        SignedPdf read(sign(input, *parameters.PAdES));
        std::vector<int> pages;
        // Each widget's normal appearance is collected by object number; only one must exist.
        std::set<QPDFObjGen> appearances;
        for (auto& widget : read.widgets("Signature1")) {
            pages.push_back(read.pageIndexOf(widget));
            appearances.insert(widget.getKey("/AP").getKey("/N").getObjGen());
            // Each page lists its own widget.
            bool listed = false;
            for (auto& annotation : read.annotations(static_cast<std::size_t>(pages.back())))
                listed = listed || annotation.getObjGen() == widget.getObjGen();
            EXPECT_TRUE(listed);
        }
        EXPECT_EQ(pages, c.expected);
        EXPECT_EQ(appearances.size(), 1u) << "one appearance serves every page";
    }
}

TEST_F(PdfSignerTest, FlagsBecomeAnnotationAndFieldFlags)
{
    const struct {
        const char* name;
        std::function<void(PDFWidget&)> set;
        int annotationFlags;
        int fieldFlags;
    } cases[] = {
        {"defaults", [](PDFWidget&) {}, 4, 0},
        {"no print", [](PDFWidget& w) { w.Print = false; }, 0, 0},
        {"every flag",
         [](PDFWidget& w) {
             w.NoZoom = w.NoRotate = w.NoView = w.Locked = w.ToggleNoView = w.LockedContents = true;
         },
         4 | 8 | 16 | 32 | 128 | 256 | 512, 0},
        {"read only", [](PDFWidget& w) { w.ReadOnly = true; }, 4, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Parameters parameters = builtinSet("ParametryTarnel");
        c.set(*parameters.PAdES->Widget);
        SignedPdf read(sign(classicPdf(1), *parameters.PAdES));
        QPDFObjectHandle widget = read.widgets("Signature1").at(0);
        EXPECT_EQ(widget.getKey("/F").getIntValue(), c.annotationFlags);
        QPDFObjectHandle fieldFlags = read.field("Signature1").getKey("/Ff");
        // A missing /Ff counts as 0.
        EXPECT_EQ(fieldFlags.isInteger() ? fieldFlags.getIntValue() : 0, c.fieldFlags);
    }
}

TEST_F(PdfSignerTest, WidgetOnARotatedPageIsTurnedWithThePage)
{
    const Parameters parameters = builtinSet("ParametryTarnel");
    SignedPdf read(sign(inheritedRotatedPdf(), *parameters.PAdES));
    QPDFObjectHandle widget = read.widgets("Signature1").at(0);
    // 250 × 38 at (300, 50) of the page as shown (842 × 595): in the page's
    // own space (595 × 842, turned 90° clockwise on screen) x runs down from
    // 595 and y up from 0.
    EXPECT_EQ(SignedPdf::numbers(widget.getKey("/Rect")), (std::vector<double>{507, 300, 545, 550}));
    EXPECT_EQ(widget.getKey("/MK").getKey("/R").getIntValue(), 90);
    QPDFObjectHandle appearance = widget.getKey("/AP").getKey("/N");
    // The matrix turns the 250 × 38 form, whose BBox stays unrotated, by 90° to fill the
    // rectangle.
    EXPECT_EQ(SignedPdf::numbers(appearance.getDict().getKey("/Matrix")), (std::vector<double>{0, 1, -1, 0, 0, 0}));
    EXPECT_EQ(SignedPdf::numbers(appearance.getDict().getKey("/BBox")), (std::vector<double>{0, 0, 250, 38}));
}

TEST_F(PdfSignerTest, ExistingFieldsAndFormSettingsStay)
{
    for (bool direct : {true, false}) {
        SCOPED_TRACE(direct ? "direct AcroForm" : "indirect AcroForm");
        const Parameters parameters = builtinSet("ParametryTarnel");
        SignedPdf read(sign(acroFormPdf(direct), *parameters.PAdES));
        QPDFObjectHandle form = read.acroForm();
        // The signer leaves the AcroForm where it was: inside the catalog when direct, as its own
        // object when indirect.
        EXPECT_EQ(form.isIndirect(), !direct);
        auto fields = read.fields();
        ASSERT_EQ(fields.size(), 2u);
        EXPECT_EQ(fields[0].getKey("/T").getUTF8Value(), "Imie");
        EXPECT_EQ(fields[0].getKey("/V").getUTF8Value(), "Jan");
        // 3 is SignaturesExist (1) plus AppendOnly (2).
        EXPECT_EQ(form.getKey("/SigFlags").getIntValue(), 3);
        EXPECT_FALSE(form.getKey("/NeedAppearances").getBoolValue());
        EXPECT_EQ(form.getKey("/DA").getUTF8Value(), "/F1 12 Tf 0 g");
        // The first page keeps the form's existing widget and gains the signature widget.
        EXPECT_EQ(read.annotations(0).size(), 2u);
    }
}

// A form that asks viewers to make its fields' appearances
// (/NeedAppearances): poppler redraws every field widget then, a signature
// widget as an empty box, so each visible widget gets its picture beneath
// it too, as a locked stamp with the same appearance. The request stays.
struct NeedAppearancesCase {
    const char* name;
    const char* needAppearances;  // the AcroForm entry, or nothing
    bool invisible;
    bool allPages;
    bool pictureBeneath;
};

std::ostream& operator<<(std::ostream& out, const NeedAppearancesCase& c)
{
    return out << c.name;
}

class NeedAppearancesTest : public PdfSignerTest, public ::testing::WithParamInterface<NeedAppearancesCase> {};

TEST_P(NeedAppearancesTest, PutsThePictureBeneathTheWidgetWhenViewersRedrawFields)
{
    const NeedAppearancesCase& c = GetParam();
    const std::string input = assemblePdf(
        {std::string("<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R] /DA (/Helv 0 Tf 0 g) ") +
             c.needAppearances + " >> >>",
         "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Annots [5 0 R] >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>",
         "<< /FT /Tx /T (Imie) /V (Jan) /Type /Annot /Subtype /Widget /P 3 0 R /Rect [50 700 250 720] >>"});
    Parameters parameters = builtinSet("ParametryTarnel");
    parameters.PAdES->Signature->Invisible = c.invisible;
    parameters.PAdES->Widget->ShowOnAllPages = c.allPages;
    const std::string output = sign(input, *parameters.PAdES);
    expectSignedCopyOf(input, output);
    SignedPdf read(output);
    EXPECT_EQ(read.acroForm().getKey("/NeedAppearances").unparse(),
              std::string(c.needAppearances).empty() ? "null" : std::string(c.needAppearances).substr(17));
    for (QPDFObjectHandle widget : read.widgets("Signature1")) {
        const int page = read.pageIndexOf(widget);
        std::vector<QPDFObjectHandle> annotations = read.annotations(static_cast<std::size_t>(page));
        // The widget is on top, the picture right beneath it.
        ASSERT_GE(annotations.size(), 1u);
        // The widget must be last in /Annots, so it is drawn on top.
        EXPECT_EQ(annotations.back().getObjGen(), widget.getObjGen());
        const bool beneath = annotations.size() >= 2 && annotations[annotations.size() - 2].getKey("/Subtype").isName() &&
                             annotations[annotations.size() - 2].getKey("/Subtype").getName() == "/Stamp";
        EXPECT_EQ(beneath, c.pictureBeneath) << "page " << page;
        if (!beneath)
            continue;
        QPDFObjectHandle picture = annotations[annotations.size() - 2];
        EXPECT_EQ(picture.getKey("/AP").getKey("/N").getObjGen(), widget.getKey("/AP").getKey("/N").getObjGen());
        EXPECT_EQ(picture.getKey("/Rect").unparse(), widget.getKey("/Rect").unparse());
        // The picture carries the widget's flags plus 64 (ReadOnly) and 128 (Locked).
        EXPECT_EQ(picture.getKey("/F").getIntValue(), widget.getKey("/F").getIntValue() | 64 | 128);
    }
}

// The picture appears only when the form asks for redrawing and the widget is visible; an
// invisible signature or a false or absent request gets none.
INSTANTIATE_TEST_SUITE_P(
    Forms, NeedAppearancesTest,
    testing::Values(NeedAppearancesCase{"RedrawnFields", "/NeedAppearances true", false, false, true},
                    NeedAppearancesCase{"RedrawnFieldsOnEveryPage", "/NeedAppearances true", false, true, true},
                    NeedAppearancesCase{"RedrawnFieldsInvisibleSignature", "/NeedAppearances true", true, false, false},
                    NeedAppearancesCase{"FieldsNotRedrawn", "/NeedAppearances false", false, false, false},
                    NeedAppearancesCase{"NoRequest", "", false, true, false}),
    [](const ::testing::TestParamInfo<NeedAppearancesCase>& param) { return std::string(param.param.name); });

TEST_F(PdfSignerTest, PagesSharingAnAnnotsArrayGetTheirOwn)
{
    Parameters parameters;
    parameters.PAdES->Widget->ShowOnAllPages = true;
    // In sharedAnnotsPdf the pages share one /Annots array, so each page must end up with its own
    // copy holding the link and that page's own widget.
    SignedPdf read(sign(sharedAnnotsPdf(), *parameters.PAdES));
    for (std::size_t page = 0; page < 2; ++page) {
        auto annotations = read.annotations(page);
        ASSERT_EQ(annotations.size(), 2u) << "page " << page;
        EXPECT_EQ(annotations[0].getKey("/Subtype").getName(), "/Link");
        EXPECT_EQ(read.pageIndexOf(annotations[1]), static_cast<int>(page));
    }
}

TEST_F(PdfSignerTest, CompressedAppearanceDecodes)
{
    Parameters parameters = builtinSet("ParametryTolmek");
    parameters.PAdES->Widget->CompressWidgetData = true;
    const std::string input = classicPdf(1);
    const std::string output = sign(input, *parameters.PAdES);
    expectSignedCopyOf(input, output);
    SignedPdf read(output);
    QPDFObjectHandle appearance = read.widgets("Signature1").at(0).getKey("/AP").getKey("/N");
    EXPECT_EQ(appearance.getDict().getKey("/Filter").getName(), "/FlateDecode");
    const auto data = appearance.getStreamData();
    const std::string drawing(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    // Finding "/font2" in the data shows the Flate-compressed stream decodes to the drawing.
    EXPECT_NE(drawing.find("/font2"), std::string::npos);
}

TEST_F(PdfSignerTest, ParametersWithoutSignatureOrWidgetFail)
{
    // This built-in set has no signature part. Then default parameters with the widget removed
    // must fail the same way.
    Parameters parameters = builtinSet("ParametryTolmek_KSeF");
    EXPECT_THROW(sign(classicPdf(1), *parameters.PAdES), ArgumentNullError);
    parameters = Parameters();
    parameters.PAdES->Widget.reset();
    EXPECT_THROW(sign(classicPdf(1), *parameters.PAdES), ArgumentNullError);
}

TEST_F(PdfSignerTest, BytesThatAreNoPdfFail)
{
    const Parameters parameters;
    EXPECT_THROW(sign("Ala ma kota", *parameters.PAdES), kit::ESecureBlackboxError);
}

// A key whose PIN prompt the user cancels.
class CancelledKey : public SigningKey {
public:
    explicit CancelledKey(const SigningKey& key) : key_(key) {}
    KeyAlgorithm algorithm() const override { return key_.algorithm(); }
    int bits() const override { return key_.bits(); }
    std::vector<std::uint8_t> signDigest(DigestAlgorithm, std::span<const std::uint8_t>) const override
    {
        throw CryptoError("Operacja została anulowana przez użytkownika.", CryptoError::kCancelledByUser);
    }

private:
    const SigningKey& key_;
};

TEST_F(PdfSignerTest, AttemptAfterACancelledPinSignsOnce)
{
    const Parameters parameters = builtinSet("ParametryTarnel");
    const std::string input = classicPdf(1);
    const CancelledKey cancelled(world_->key);
    try {
        pdf::PdfSigner(world_->certificate, cancelled).sign(input, *parameters.PAdES);
        FAIL() << "no failure";
    } catch (const CryptoError& e) {
        EXPECT_EQ(e.code(), CryptoError::kCancelledByUser);
    }
    // After a cancelled attempt, signing the same input again must give a file with exactly one
    // signature field.
    expectSignedCopyOf(input, sign(input, *parameters.PAdES), 1);
}

TEST_F(PdfSignerTest, EcKeySignsToo)
{
    CertificateRequest request = SigningWorld::signerRequest();
    request.keyType = KeyType::Ec;
    // The EC certificate has the same subject and is issued by the same CA, so the suite's trust
    // store covers it.
    const TestCertificate ecSigner = world_->ca.issue(request);
    const TestSigningKey ecKey(ecSigner.key());
    const Parameters parameters = builtinSet("ParametryBrivo");
    const std::string input = classicPdf(1);
    const std::string output = pdf::PdfSigner(Certificate(ecSigner.x509()), ecKey).sign(input, *parameters.PAdES);
    expectSignedCopyOf(input, output);
}

}  // namespace
}  // namespace sidrel::test
