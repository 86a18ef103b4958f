/*
 * Runs SignerCore end to end with real keys. A test CA issues one certificate per signer once per
 * process, and each test places those keys in a temporary folder or on a SoftHSM token, builds a
 * CertificateStore over them, pins the clock and answers PIN prompts. CoreRun wraps one core in
 * file or stream form. A test signs XML in both XAdES formats or signs PDF, checks the output with
 * xmlsec1, qpdf and pdfsig, and reads it back with SignaturesReader. After a failed attempt the
 * output must be empty and Dispose must leave none, while a signed output stays.
 */
#include "qualified/QualifiedSignerCore.h"

#include "base/Clock.h"
#include "base/Error.h"
#include "base/ExceptionExtensions.h"
#include "crypto/CertificateStore.h"
#include "crypto/PinPrompt.h"
#include "io/MemoryStream.h"
#include "reading/SignaturesReader.h"
#include "schemes/Defaults.h"
#include "schemes/ObjectExtensions.h"
#include "signing/SignerException.h"
#include "support/FailingOnceStream.h"
#include "support/PdfSamples.h"
#include "support/PdfVerification.h"
#include "support/ScriptedPinPrompt.h"
#include "support/StoreEnvironment.h"
#include "support/TempDir.h"
#include "support/TestPdf.h"
#include "support/TestPki.h"
#include "support/XmlSecVerify.h"
#include "xml/LibXml.h"

#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace sidrel::QualifiedSignature {
namespace {

namespace fs = std::filesystem;
using test::KeyType;
using test::SoftHsmToken;
using Format = XAdESSignatureFormat;

// Encrypts the key file of the SoftEncrypted signer and answers every prompt that is not for the
// token PIN; it holds letters beyond ASCII.
constexpr const char* kPassphrase = "hasło do klucza ŻÓŁW";

// Where a signer's private key lives.
enum class KeyPlace { SoftPlain, SoftEncrypted, Token, None };

// commonName and pesel go into the certificate subject, and expectListed expects the reader to
// report them back.
struct Signer {
    const char* friendlyName;  // file base name, or token label
    const char* commonName;
    const char* pesel;
    KeyType keyType;
    KeyPlace place;
    // The fixture gives the same id to the certificate and the key on the token; nullptr for
    // signers whose key is a file or missing.
    const char* tokenId;  // CKA_ID on the token
};

const Signer kJan{"jan-rsa", "Jan Kowalski", "80010112345", KeyType::Rsa, KeyPlace::SoftPlain, nullptr};
const Signer kAnna{"anna-ec", "Anna Wiśniewska", "85020254321", KeyType::Ec, KeyPlace::SoftEncrypted, nullptr};
const Signer kPiotr{"Piotr RSA", "Piotr Nowak", "44051401359", KeyType::Rsa, KeyPlace::Token, "01"};
const Signer kEwa{"Ewa EC", "Ewa Zając", "92071314764", KeyType::Ec, KeyPlace::Token, "02"};
// Has a certificate but no key anywhere, for the attempt that must fail for want of a key.
const Signer kAdam{"adam-bez-klucza", "Adam Bezklucza", "70010100000", KeyType::Ec, KeyPlace::None, nullptr};
// Order matters: Pki issues certificates in this order, and Pki::of finds a signer's certificate
// by its index here.
const Signer* const kSigners[] = {&kJan, &kAnna, &kPiotr, &kEwa, &kAdam};

// The test CA and a certificate for each signer, made once per process
// (RSA keys take a while); the CA as a file for xmlsec1.
struct Pki {
    test::TestCa ca{"Sidrel Test CA", KeyType::Ec};
    std::vector<test::TestCertificate> certificates;
    test::TempDir folder;
    // Members are built in declaration order, so ca and folder already exist when the CA
    // certificate is written into the folder.
    fs::path caPem = folder.write("ca.pem", ca.certificate().certificatePem());

    Pki()
    {
        for (const Signer* signer : kSigners) {
            test::CertificateRequest request;
            // serialNumber takes the form PNOPL- plus the PESEL, from which the reader derives the
            // identifier checked in expectListed.
            request.subject = {{"C", "PL"},
                               {"CN", signer->commonName},
                               {"serialNumber", std::string("PNOPL-") + signer->pesel}};
            request.keyType = signer->keyType;
            certificates.push_back(ca.issue(request));
        }
    }

    // Matches by address, so only the objects in kSigners are found; a copy of one throws
    // logic_error.
    const test::TestCertificate& of(const Signer& signer) const
    {
        for (std::size_t i = 0; i < std::size(kSigners); ++i)
            if (kSigners[i] == &signer)
                return certificates[i];
        throw std::logic_error("unknown signer");
    }
};

const Pki& pki()
{
    // A function-local static: built on first use and kept for the rest of the process, so every
    // test shares one CA and one set of keys.
    static const Pki instance;
    return instance;
}

// pdfsig's trust in the test CA (certutil is slow: made only when needed).
const test::NssTrustStore& pdfTrust()
{
    static const test::NssTrustStore trust(pki().ca);
    return trust;
}

Parameters builtinSet(const char* name)
{
    // Dereferences the result of Defaults::Parameters unchecked, so name must be one of the
    // built-in sets.
    return Parameters::Deserialize(*Defaults::Parameters(name));
}

bool sameCertificate(const Certificate& a, const Certificate& b)
{
    // Compares by thumbprint, so a certificate from the store matches the one the reader lists.
    return a.Thumbprint() == b.Thumbprint();
}

// The input and output of one core, file form or stream form.
enum class Form { File, Stream };

const char* formName(Form form)
{
    return form == Form::File ? "file form" : "stream form";
}

// Builds one SignerCore over an input holding the given bytes. In file form the input is a file
// named name in a temporary folder, and the output path sits beside it with podpisany- in front.
// In stream form both are MemoryStreams, and the output goes into buffer_.
class CoreRun {
public:
    CoreRun(Form form, Parameters& parameters, const std::string& input, const std::string& name,
            sidrel::ContentType contentType = sidrel::ContentType::Nieznany)
        : form_(form)
    {
        if (form == Form::File) {
            const std::string inputPath = folder_.write(name, input).string();
            outputPath_ = folder_ / ("podpisany-" + name);
            // With contentType left at Nieznany the core decides the type itself, which tests
            // check through ContentType().
            core_ = std::make_unique<SignerCore>(parameters, inputPath, outputPath_.string(), contentType);
        } else {
            input_ = std::make_unique<MemoryStream>(input);
            // Writes into buffer_, which is declared before output_ and core_, so it is built
            // first and outlives both.
            output_ = std::make_unique<MemoryStream>(&buffer_);
            core_ = std::make_unique<SignerCore>(parameters, input_.get(), output_.get(), name, contentType);
        }
    }

    SignerCore& core() { return *core_; }
    Form form() const { return form_; }

    // What the output holds now.
    std::string output() const
    {
        if (form_ == Form::Stream)
            return buffer_;
        // An absent output file reads as empty, so an empty result means nothing was written.
        return fs::exists(outputPath_) ? test::readFile(outputPath_) : std::string();
    }

    // Disposes of the core; says whether the output is still there.
    bool disposeKeepsOutput()
    {
        // Called once at the end of a test; tests expect output to remain after a successful
        // signing and none after failed attempts only.
        core_->Dispose();
        if (form_ == Form::Stream)
            return !buffer_.empty();
        return fs::exists(outputPath_);
    }

private:
    Form form_;
    test::TempDir folder_;
    fs::path outputPath_;
    std::string buffer_;
    std::unique_ptr<MemoryStream> input_;
    std::unique_ptr<MemoryStream> output_;
    // Declared last so it is destroyed first, while the streams and temporary folder it uses still
    // exist.
    std::unique_ptr<SignerCore> core_;
};

// A signed document read back by our reader.
SignaturesInfo readBack(const std::string& bytes, sidrel::ContentType contentType)
{
    // Reading from a MemoryStream over the bytes lets file and stream outputs be checked the same
    // way.
    MemoryStream stream(bytes);
    const SignaturesReader reader(stream, contentType);
    return reader.Signatures();
}

// The Id of the signature the last signing added.
std::string newestSignatureId(const std::string& signedXml, Format format)
{
    // An unparsable document yields an empty Id, which the caller reports as a failure.
    const libxml::Doc document(xmlReadMemory(signedXml.data(), static_cast<int>(signedXml.size()), nullptr,
                                             nullptr, libxml::kSafeParseOptions));
    if (!document)
        return {};
    std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> context(xmlXPathNewContext(document.get()),
                                                                             xmlXPathFreeContext);
    xmlXPathRegisterNs(context.get(), libxml::xmlChars("ds"), libxml::xmlChars("http://www.w3.org/2000/09/xmldsig#"));
    // Enveloped signatures are children of the document element and the newest is the last; in
    // Enveloping form the document itself is a ds:Signature, so its own Id is taken.
    const char* path = format == Format::Enveloped ? "string(/*/ds:Signature[last()]/@Id)" : "string(/ds:Signature/@Id)";
    std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> result(
        xmlXPathEvalExpression(libxml::xmlChars(path), context.get()), xmlXPathFreeObject);
    // XPath string() gives an empty string when nothing matches, so a missing Id also yields an
    // empty result.
    return result && result->stringval ? libxml::chars(result->stringval) : std::string();
}

// The store of these tests: in the folder a certificate with a plain key,
// one with an encrypted key and one without a key; on the SoftHSM token an
// RSA and an EC certificate with their keys. A PIN prompt answers the
// token's PIN and the key file's passphrase. The clock stands still at a
// whole second, so the signing time read back can be compared exactly.
class QualifiedSignerCoreTest : public ::testing::Test {
protected:
    // Places each signer's material as its KeyPlace says: a certificate and a plain key file, a
    // key file encrypted with kPassphrase, a certificate file alone, or a certificate and key on
    // the token labelled by friendlyName with tokenId as id.
    QualifiedSignerCoreTest()
    {
        for (const Signer* signer : kSigners) {
            const test::TestCertificate& certificate = pki().of(*signer);
            const std::string name = signer->friendlyName;
            switch (signer->place) {
            case KeyPlace::SoftPlain:
                environment_.write(name + ".crt", certificate.certificatePem());
                environment_.write(name + ".key", certificate.privateKeyPem());
                break;
            case KeyPlace::SoftEncrypted:
                environment_.write(name + ".crt", certificate.certificatePem());
                environment_.write(name + ".key", certificate.privateKeyPem(kPassphrase));
                break;
            case KeyPlace::None:
                environment_.write(name + ".crt", certificate.certificatePem());
                break;
            case KeyPlace::Token:
                environment_.token().addCertificate(certificate, name, signer->tokenId);
                environment_.token().addKey(certificate, name, signer->tokenId);
                break;
            }
        }
        // The store is built only after every file and token object exists, so its listing
        // includes them all.
        store_.emplace();
    }

    Certificate certificateOf(const Signer& signer) const
    {
        // Found by FriendlyName, which is the file base name or token label written by the
        // constructor; an unlisted signer throws logic_error.
        for (const Certificate& certificate : store_->Certificates())
            if (certificate.FriendlyName() == signer.friendlyName)
                return certificate;
        throw std::logic_error(std::string(signer.friendlyName) + " is not listed");
    }

    // The document holds `count` signatures by our reader, and one of them
    // is a qualified signature of `signer` made at the test's signing time.
    void expectListed(const std::string& signedBytes, sidrel::ContentType contentType, const Signer& signer,
                      std::size_t count = 1) const
    {
        const Certificate certificate = certificateOf(signer);
        const SignaturesInfo signatures = readBack(signedBytes, contentType);
        ASSERT_EQ(signatures.Count(), count);
        EXPECT_TRUE(signatures.Contains(certificate));
        const SignatureInfo* entry = nullptr;
        // If several signatures carry the certificate, the last one found is the one checked.
        for (const SignatureInfo& info : signatures)
            for (const Certificate& listed : info.Certificates())
                if (sameCertificate(listed, certificate))
                    entry = &info;
        ASSERT_NE(entry, nullptr) << signer.commonName << " is not listed";
        EXPECT_EQ(entry->Type(), SignType::PodpisKwalifikowany);
        EXPECT_EQ(entry->Subject(), signer.commonName);
        EXPECT_EQ(entry->IdType(), "PESEL");
        // The PNOPL- serial number in the subject is expected back as IdType PESEL and IdFull PL:
        // plus the number.
        EXPECT_EQ(entry->IdFull(), std::string("PL:") + signer.pesel);
        ASSERT_TRUE(entry->SigningTime());
        // Compared after conversion to UTC against the fixed clock's time.
        EXPECT_EQ(entry->SigningTime()->toUniversalTime().ticks(), signingTime_.ticks());
    }

    // xmlsec1 verifies the newest signature, and our reader lists it.
    void expectSignedXml(const std::string& signedXml, Format format, const Signer& signer, std::size_t count = 1)
    {
        // The output must not start with a UTF-8 byte-order mark.
        EXPECT_NE(signedXml.compare(0, 3, "\xEF\xBB\xBF"), 0) << "byte-order mark written";
        const std::string id = newestSignatureId(signedXml, format);
        ASSERT_FALSE(id.empty()) << signedXml;
        const test::ProcessResult verified =
            test::verifyWithXmlSec(folder_.write("signed.xml", signedXml), pki().caPem, id);
        EXPECT_EQ(verified.exitCode, 0) << verified.output;
        expectListed(signedXml, sidrel::ContentType::Xml, signer, count);
    }

    // The output starts with the input's bytes, passes qpdf --check, and
    // pdfsig finds `count` valid signatures, the last over the whole file;
    // our reader lists the new one.
    void expectSignedPdf(const std::string& input, const std::string& output, const Signer& signer,
                         std::size_t count = 1)
    {
        // Signing is an incremental update, so the input's bytes must stay unchanged at the start
        // with the signature appended after them.
        ASSERT_GT(output.size(), input.size());
        EXPECT_EQ(output.compare(0, input.size(), input), 0) << "the input's bytes changed";
        const fs::path file = folder_.write("signed.pdf", output);
        const test::QpdfCheckResult check = test::qpdfCheck(file);
        EXPECT_TRUE(check.passed) << check.output;
        const test::PdfsigResult verified = test::pdfsig(file, pdfTrust());
        std::vector<std::string> fields;
        for (const test::PdfsigSignature& signature : verified.signatures) {
            // Consecutive pdfsig entries with the same field name are counted once, so fields ends
            // with one name per signature field.
            if (fields.empty() || fields.back() != signature.fieldName)
                fields.push_back(signature.fieldName);
            EXPECT_EQ(signature.validation, "Signature is Valid.") << verified.output;
        }
        EXPECT_EQ(fields.size(), count) << verified.output;
        ASSERT_FALSE(verified.signatures.empty()) << verified.output;
        // Only the newest signature must cover the whole file; earlier ones end where a later
        // update begins.
        EXPECT_TRUE(verified.signatures.back().totalDocumentSigned) << verified.output;
        expectListed(output, sidrel::ContentType::Pdf, signer, count);
    }

    test::TempDir folder_;
    test::StoreEnvironment environment_;
    std::optional<CertificateStore> store_;
    DateTime signingTime_ = DateTime::fromTimePointUtc(
        std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
    // Declared after signingTime_, so the override is built from the time already set.
    Clock::Override clock_{signingTime_};
    // Answers every prompt: a request of kind Pin gets the token's user PIN, and any other kind
    // gets the key file's passphrase.
    PinPrompt::Registration answers_{[](const PinRequest& request) {
        return std::optional<SecretText>(std::in_place,
                                         request.kind == PinRequest::Kind::Pin ? SoftHsmToken::kUserPin : kPassphrase);
    }};
};

// XML documents with what signing must keep.
struct XmlDocument {
    const char* name;
    std::string input;
    // Fragments that must appear verbatim in the signed output; the line break and indent in the
    // first one check that layout is kept.
    std::vector<std::string> kept;
};

const std::vector<XmlDocument>& xmlDocuments()
{
    // Built once; entry 1 is the document with namespaces, comments and processing instructions,
    // which several tests reuse.
    static const std::vector<XmlDocument> documents = {
        {"Plain", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Faktura>\n  <Pole>Zażółć gęślą jaźń</Pole>\n</Faktura>\n",
         {"<Pole>Zażółć gęślą jaźń</Pole>", "<Faktura>\n  <Pole>"}},
        {"NamespacesCommentsInstructions",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?xml-stylesheet type=\"text/xsl\" href=\"wzor.xsl\"?>\n"
         "<!-- przed korzeniem -->\n"
         "<tns:Deklaracja xmlns:tns=\"urn:tns\" xmlns=\"urn:domyslna\" xmlns:etd=\"urn:etd\">"
         "<!-- komentarz --><?przetwarzanie dane?><tns:Naglowek etd:wersja=\"1\">Łódź</tns:Naglowek>"
         "<Kwota>100</Kwota></tns:Deklaracja>\n",
         {"<?xml-stylesheet type=\"text/xsl\" href=\"wzor.xsl\"?>", "<!-- przed korzeniem -->",
          "xmlns:tns=\"urn:tns\"", "xmlns=\"urn:domyslna\"", "<!-- komentarz -->", "<?przetwarzanie dane?>",
          "<tns:Naglowek etd:wersja=\"1\">Łódź</tns:Naglowek>"}},
    };
    return documents;
}

// The two formats through the built-in sets that ask for them.
struct FormatSet {
    Format format;
    const char* builtinSet;
};
// Each format is paired with a built-in set whose XAdES format is that one; the test asserts the
// pairing before signing.
constexpr FormatSet kFormats[] = {{Format::Enveloped, "ParametryTolmek"}, {Format::Enveloping, "ParametryTolmek_KSeF"}};

// Parameterized by a pointer to a signer constant; only signers that have a key take part.
class QualifiedXmlSigningTest : public QualifiedSignerCoreTest, public ::testing::WithParamInterface<const Signer*> {};

TEST_P(QualifiedXmlSigningTest, EveryFormAndFormatVerifiesAndReadsBack)
{
    const Signer& signer = *GetParam();
    const Certificate certificate = certificateOf(signer);
    // Two forms, two formats and two documents make eight signings per signer, each on a fresh
    // core and parameter set.
    for (const Form form : {Form::File, Form::Stream}) {
        for (const FormatSet& set : kFormats) {
            for (const XmlDocument& document : xmlDocuments()) {
                SCOPED_TRACE(std::string(formName(form)) + ", " + set.builtinSet + ", " + document.name);
                Parameters parameters = builtinSet(set.builtinSet);
                ASSERT_EQ(parameters.XAdES->Signature->Format, set.format);
                CoreRun run(form, parameters, document.input, "faktura.xml");
                EXPECT_EQ(run.core().ContentType(), sidrel::ContentType::Xml);
                ASSERT_TRUE(run.core().Sign(certificate));
                const std::string output = run.output();
                expectSignedXml(output, set.format, signer);
                for (const std::string& kept : document.kept)
                    EXPECT_NE(output.find(kept), std::string::npos) << "lost: " << kept;
                EXPECT_TRUE(run.disposeKeepsOutput());
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, QualifiedXmlSigningTest, ::testing::Values(&kJan, &kAnna, &kPiotr, &kEwa),
                         [](const auto& testInfo) {
                             // gtest accepts only letters, digits and underscores in a parameter
                             // name, so Piotr RSA becomes Piotr_RSA.
                             std::string name = testInfo.param->friendlyName;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

TEST_F(QualifiedSignerCoreTest, SignedXmlGetsASecondSignatureBesideTheFirst)
{
    // The first signing writes a file and the second reads that result from a stream, so both
    // forms meet a signed input.
    Parameters parameters = builtinSet("ParametryTolmek");
    const std::string input = xmlDocuments()[1].input;
    CoreRun first(Form::File, parameters, input, "deklaracja.xml");
    ASSERT_TRUE(first.core().Sign(certificateOf(kJan)));
    const std::string once = first.output();

    CoreRun second(Form::Stream, parameters, once, "deklaracja.xml");
    // Before signing, the core already lists the signature in its input.
    EXPECT_EQ(second.core().Signatures().Count(), 1u);
    EXPECT_TRUE(second.core().Signatures().Contains(certificateOf(kJan)));
    ASSERT_TRUE(second.core().Sign(certificateOf(kEwa)));
    const std::string twice = second.output();

    expectSignedXml(twice, Format::Enveloped, kEwa, 2);
    expectListed(twice, sidrel::ContentType::Xml, kJan, 2);
    // Both are direct children of the document element.
    const libxml::Doc document(xmlReadMemory(twice.data(), static_cast<int>(twice.size()), nullptr, nullptr,
                                             libxml::kSafeParseOptions));
    ASSERT_TRUE(document);
    int signatures = 0;
    // Counts children of the document element by local name; both signatures must sit there side
    // by side.
    for (xmlNode* child = xmlDocGetRootElement(document.get())->children; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE && libxml::chars(child->name) == std::string("Signature"))
            ++signatures;
    EXPECT_EQ(signatures, 2);
}

TEST_F(QualifiedSignerCoreTest, SignedXmlGoesAfterWhatTheCallersStreamHolds)
{
    Parameters parameters = builtinSet("ParametryTolmek");
    const std::string prefix = "bajty wywołującego|";
    // The buffer already holds the caller's bytes, and the output stream is positioned to write
    // after them.
    std::string buffer = prefix;
    MemoryStream input(xmlDocuments()[0].input);
    MemoryStream output(&buffer);
    output.SetPosition(static_cast<std::int64_t>(prefix.size()));
    SignerCore core(parameters, &input, &output, "faktura.xml", sidrel::ContentType::Xml);
    ASSERT_TRUE(core.Sign(certificateOf(kJan)));
    // The bytes before the start position must stay as they were.
    ASSERT_EQ(buffer.compare(0, prefix.size(), prefix), 0);
    expectSignedXml(buffer.substr(prefix.size()), Format::Enveloped, kJan);
}

TEST_F(QualifiedSignerCoreTest, XmlWriteThatBreaksOffLeavesNothingForTheNextAttempt)
{
    Parameters parameters = builtinSet("ParametryTolmek");
    const std::string prefix = "bajty wywołującego|";
    std::string buffer = prefix;
    MemoryStream input(xmlDocuments()[0].input);
    // A stream whose first write fails; that failure must surface as a SigningException and leave
    // the buffer unchanged.
    test::FailingOnceStream output(&buffer);
    output.SetPosition(static_cast<std::int64_t>(prefix.size()));
    SignerCore core(parameters, &input, &output, "faktura.xml", sidrel::ContentType::Xml);
    EXPECT_THROW(core.Sign(certificateOf(kJan)), SigningException);
    // The failed attempt must leave no partial document after the prefix.
    EXPECT_EQ(buffer, prefix);
    // The same core must sign on the second attempt, once the stream writes.
    ASSERT_TRUE(core.Sign(certificateOf(kJan)));
    ASSERT_EQ(buffer.compare(0, prefix.size(), prefix), 0);
    expectSignedXml(buffer.substr(prefix.size()), Format::Enveloped, kJan);
}

// What a failed attempt must look like.
struct XmlFailure {
    const char* name;
    const Signer* signer;
    // Changes the built-in parameters before the core is made.
    std::function<void(Parameters&)> adjust;
    std::function<void(const std::string& message)> expectMessage;
};

const std::string kFrame = "Próba podpisania zakończyła się niepowodzeniem!\n\nSzczegóły:\n";

void expectFramedReason(const std::string& message, const std::string& reason)
{
    // rfind from position 0 only matches at the start, so the message must begin with the head,
    // the reason, three line breaks and the general hint.
    EXPECT_EQ(message.rfind(kFrame + reason + "\n\n\n" + std::string(SigningException::GetPossibleReason()), 0), 0u)
        << message;
}

// Sets one text of the data-object format by its path, as a host does.
void setDataObjectFormat(Parameters& parameters, const std::string& member, const std::string& value)
{
    // The record is created first because a path through an absent record sets nothing.
    if (!parameters.XAdES->Signature->DataObjectFormat)
        parameters.XAdES->Signature->DataObjectFormat.emplace();
    ASSERT_TRUE(schemes::ObjectExtensions::SetPropertyValueByPath(
        parameters, "XAdES.Signature.DataObjectFormat." + member, std::optional<std::string>(value)));
}

void expectTechnicalDetail(const std::string& message, const std::string& detail)
{
    // Checks the head at the start, then that the technical heading and the detail appear
    // somewhere in the message.
    EXPECT_EQ(message.rfind(kFrame, 0), 0u) << message;
    EXPECT_NE(message.find("\n\nInformacja techniczna:\n"), std::string::npos) << message;
    EXPECT_NE(message.find(detail), std::string::npos) << message;
}

TEST_F(QualifiedSignerCoreTest, FailedXmlAttemptWritesNothingAndKeepsTheDeleteMark)
{
    // Each case changes one thing from the built-in set, and each must fail inside Sign before any
    // byte reaches the output.
    const XmlFailure failures[] = {
        {"certificate without a key", &kAdam, [](Parameters&) {},
         [](const std::string& message) {
             expectFramedReason(message, "Nie ma dostępu do kluczy wymaganych do wykonania podpisu");
         }},
        // Property paths take member values only; a tree built in code may
        // still hold another.
        {"format 7", &kJan,
         [](Parameters& parameters) { parameters.XAdES->Signature->Format = static_cast<XAdESSignatureFormat>(7); },
         [](const std::string& message) {
             // An enum value outside the named formats gets the generic reason, with the core's
             // own text in the technical section.
             expectFramedReason(message, "Bliżej nieznany powód wystąpienia błędu");
             EXPECT_NE(message.find("\n\nInformacja techniczna:\nSignerException Niepoprawny format podpisu!"),
                       std::string::npos)
                 << message;
         }},
        {"no Signature element", &kJan, [](Parameters& parameters) { parameters.XAdES->Signature.reset(); },
         [](const std::string& message) { EXPECT_EQ(message.rfind(kFrame, 0), 0u) << message; }},
        {"control character in the description", &kJan,
         [](Parameters& parameters) { setDataObjectFormat(parameters, "Description", "Faktura\x01VAT"); },
         [](const std::string& message) {
             // U+0001 lies outside the XML 1.0 character range, so the parameter is refused with
             // its path and code point.
             expectTechnicalDetail(message, "Parametr XAdES.Signature.DataObjectFormat.Description zawiera znak "
                                            "niedozwolony w dokumencie XML (U+0001)!");
         }},
        {"noncharacter in the MIME type", &kJan,
         [](Parameters& parameters) { setDataObjectFormat(parameters, "MimeType", "text/xml\xEF\xBF\xBF"); },
         [](const std::string& message) {
             // The bytes EF BF BF encode U+FFFF, which XML excludes.
             expectTechnicalDetail(message, "Parametr XAdES.Signature.DataObjectFormat.MimeType zawiera znak "
                                            "niedozwolony w dokumencie XML (U+FFFF)!");
         }},
        {"bytes that are no UTF-8 in the encoding", &kJan,
         [](Parameters& parameters) { setDataObjectFormat(parameters, "Encoding", "urn:\xFF"); },
         [](const std::string& message) {
             // 0xFF never occurs in UTF-8, so the byte is named instead of a code point.
             expectTechnicalDetail(message, "Parametr XAdES.Signature.DataObjectFormat.Encoding zawiera znak "
                                            "niedozwolony w dokumencie XML (bajt 0xFF)!");
         }},
    };
    for (const Form form : {Form::File, Form::Stream}) {
        for (const XmlFailure& failure : failures) {
            SCOPED_TRACE(std::string(formName(form)) + ", " + failure.name);
            Parameters parameters = builtinSet("ParametryTolmek");
            failure.adjust(parameters);
            CoreRun run(form, parameters, xmlDocuments()[0].input, "faktura.xml");
            try {
                run.core().Sign(certificateOf(*failure.signer));
                // Reached only if Sign returned instead of throwing.
                ADD_FAILURE() << "signed";
            } catch (const SigningException& e) {
                failure.expectMessage(e.message());
            }
            EXPECT_EQ(run.output(), "");
            // After only failed attempts, Dispose leaves no output behind.
            EXPECT_FALSE(run.disposeKeepsOutput());
        }
    }
}

// Tabs, line breaks and letters beyond ASCII are all characters XML holds.
TEST_F(QualifiedSignerCoreTest, DescriptionWithTabsLineBreaksAndPolishLettersSignsAndVerifies)
{
    Parameters parameters = builtinSet("ParametryTolmek");
    // Tab, CR LF and 0x7F are all allowed in XML 1.0 text, unlike U+0001.
    setDataObjectFormat(parameters, "Description", "Faktura\tVAT\r\nzażółć \x7F");
    CoreRun run(Form::Stream, parameters, xmlDocuments()[0].input, "faktura.xml");
    ASSERT_TRUE(run.core().Sign(certificateOf(kJan)));
    expectSignedXml(run.output(), Format::Enveloped, kJan);
    // The CR is written as &#13;, because a parser turns a raw CR LF into one LF and the signed
    // text would change; the tab and 0x7F stay as they are.
    EXPECT_NE(run.output().find("Faktura\tVAT&#13;\nzażółć \x7F</xades:Description>"), std::string::npos)
        << run.output();
}

TEST_F(QualifiedSignerCoreTest, CancelledPromptGivesItsOwnMessageAndTheNextAttemptSigns)
{
    const struct {
        const Signer* signer;
        std::optional<std::string> secret;
    } cases[] = {{&kPiotr, SoftHsmToken::kUserPin}, {&kAnna, kPassphrase}};
    for (const auto& c : cases) {
        for (const FormatSet& set : kFormats) {
            SCOPED_TRACE(std::string(c.signer->friendlyName) + ", " + set.builtinSet);
            // While this object lives it answers in place of the fixture's prompt: first with no
            // value, which cancels, then with the case's secret.
            test::ScriptedPinPrompt prompt({std::nullopt, c.secret});
            Parameters parameters = builtinSet(set.builtinSet);
            CoreRun run(Form::File, parameters, xmlDocuments()[1].input, "deklaracja.xml");
            try {
                run.core().Sign(certificateOf(*c.signer));
                ADD_FAILURE() << "signed without a PIN";
            } catch (const SigningException& e) {
                // A cancel gives exactly the message of PinPrompt::cancelled(), with a CryptoError
                // of code kCancelledByUser as the inner exception.
                EXPECT_EQ(e.message(), PinPrompt::cancelled().message());
                const auto* cause = exceptionAs<CryptoError>(e.inner());
                ASSERT_NE(cause, nullptr);
                EXPECT_EQ(cause->code(), CryptoError::kCancelledByUser);
            }
            EXPECT_EQ(run.output(), "");

            // The same core retries; the second request gets the secret, so two requests are made
            // in all.
            ASSERT_TRUE(run.core().Sign(certificateOf(*c.signer)));
            EXPECT_EQ(prompt.requests.size(), 2u);
            expectSignedXml(run.output(), set.format, *c.signer);
            EXPECT_TRUE(run.disposeKeepsOutput());
        }
    }
}

TEST_F(QualifiedSignerCoreTest, ContentTypeNeitherXmlNorPdfSignsNothing)
{
    Parameters parameters = builtinSet("ParametryTolmek");
    // A content type that is neither XML nor PDF: the core lists no signatures, and Sign returns
    // false without throwing or writing.
    CoreRun run(Form::File, parameters, xmlDocuments()[0].input, "faktura.xml", static_cast<sidrel::ContentType>(7));
    EXPECT_TRUE(run.core().Signatures().empty());
    EXPECT_FALSE(run.core().Sign(certificateOf(kJan)));
    EXPECT_EQ(run.output(), "");
    EXPECT_FALSE(run.disposeKeepsOutput());
}

// The page index of each widget of the newest signature field.
std::vector<int> newestSignaturePages(const std::string& pdf)
{
    QPDF document;
    document.setSuppressWarnings(true);
    document.processMemoryFile("signed", pdf.data(), pdf.size());
    std::vector<QPDFObjectHandle> pages;
    for (auto& page : QPDFPageDocumentHelper(document).getAllPages())
        pages.push_back(page.getObjectHandle());
    // The newest signature field is taken as the last entry of the AcroForm's Fields array.
    QPDFObjectHandle field = document.getRoot().getKey("/AcroForm").getKey("/Fields").getArrayAsVector().back();
    std::vector<QPDFObjectHandle> widgets =
        field.hasKey("/Kids") ? field.getKey("/Kids").getArrayAsVector() : std::vector<QPDFObjectHandle>{field};
    std::vector<int> indexes;
    for (QPDFObjectHandle& widget : widgets)
        for (std::size_t i = 0; i < pages.size(); ++i)
            if (pages[i].getObjGen() == widget.getKey("/P").getObjGen())
                indexes.push_back(static_cast<int>(i));
    return indexes;
}

TEST_F(QualifiedSignerCoreTest, PdfSignsWithEachVisibleSetAndTheDefaults)
{
    const std::string input = test::classicPdf(3);
    const struct {
        const char* builtinSet;  // nullptr: the default parameters
        Form form;
        const Signer* signer;
    } cases[] = {
        {"ParametryTarnel", Form::File, &kJan},
        {"ParametryBrivo", Form::Stream, &kAnna},
        {"ParametryTolmek", Form::File, &kPiotr},
        {nullptr, Form::Stream, &kEwa},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.builtinSet ? c.builtinSet : "defaults");
        // A null set name means default-constructed Parameters, which must still sign a PDF.
        Parameters parameters = c.builtinSet ? builtinSet(c.builtinSet) : Parameters();
        CoreRun run(c.form, parameters, input, "umowa.pdf");
        EXPECT_EQ(run.core().ContentType(), sidrel::ContentType::Pdf);
        ASSERT_TRUE(run.core().Sign(certificateOf(*c.signer)));
        expectSignedPdf(input, run.output(), *c.signer);
        EXPECT_TRUE(run.disposeKeepsOutput());
    }
}

TEST_F(QualifiedSignerCoreTest, PdfSignedTwiceKeepsBothValid)
{
    Parameters parameters = builtinSet("ParametryTarnel");
    // Built with object streams, unlike the classic layout used in the other tests.
    const std::string input = test::objectStreamPdf(2);
    CoreRun first(Form::Stream, parameters, input, "umowa.pdf");
    ASSERT_TRUE(first.core().Sign(certificateOf(kJan)));
    const std::string once = first.output();

    CoreRun second(Form::File, parameters, once, "umowa.pdf");
    EXPECT_TRUE(second.core().Signatures().Contains(certificateOf(kJan)));
    ASSERT_TRUE(second.core().Sign(certificateOf(kEwa)));
    expectSignedPdf(once, second.output(), kEwa, 2);
    // Both signers are listed, so the second update left the first signature readable.
    expectListed(second.output(), sidrel::ContentType::Pdf, kJan, 2);
}

// A signature whose CMS message does not parse is listed with what can be
// read, and the document is signed all the same: the new signature covers
// the whole file and verifies.
TEST_F(QualifiedSignerCoreTest, PdfWithADamagedSignatureIsSigned)
{
    test::TestPdf::Signature damaged;
    damaged.contents = "uszkodzony podpis";
    const std::string input = test::TestPdf::addSignature(test::classicPdf(1), damaged);
    Parameters parameters = builtinSet("ParametryTarnel");
    CoreRun run(Form::Stream, parameters, input, "umowa.pdf");
    ASSERT_EQ(run.core().Signatures().Count(), 1u);
    // The damaged signature is listed with type Nieznany, since its CMS message cannot be read.
    EXPECT_EQ(run.core().Signatures()[0].Type(), SignType::Nieznany);
    ASSERT_TRUE(run.core().Sign(certificateOf(kJan)));

    const std::string output = run.output();
    EXPECT_EQ(output.compare(0, input.size(), input), 0) << "the input's bytes changed";
    const fs::path file = folder_.write("signed.pdf", output);
    const test::QpdfCheckResult check = test::qpdfCheck(file);
    EXPECT_TRUE(check.passed) << check.output;
    const test::PdfsigResult verified = test::pdfsig(file, pdfTrust());
    ASSERT_FALSE(verified.signatures.empty()) << verified.output;
    EXPECT_EQ(verified.signatures.back().validation, "Signature is Valid.") << verified.output;
    EXPECT_TRUE(verified.signatures.back().totalDocumentSigned) << verified.output;
    // The reader lists the damaged signature and the new one, two in all.
    expectListed(output, sidrel::ContentType::Pdf, kJan, 2);
}

TEST_F(QualifiedSignerCoreTest, NegativePageCountsBackFromTheLastPage)
{
    const std::string input = test::classicPdf(3);
    const struct {
        int page;
        int expected;
    } cases[] = {{-1, 2}, {-100, 0}, {1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        Parameters parameters = builtinSet("ParametryTarnel");
        parameters.PAdES->Signature->Page = c.page;
        CoreRun run(Form::Stream, parameters, input, "umowa.pdf");
        ASSERT_TRUE(run.core().Sign(certificateOf(kJan)));
        EXPECT_EQ(newestSignaturePages(run.output()), std::vector<int>{c.expected});
    }
}

TEST_F(QualifiedSignerCoreTest, FailedPdfAttemptKeepsTheDeleteMark)
{
    // detail is searched right after the technical heading; the empty detail of the first case
    // only checks that the heading is there.
    const struct {
        const char* name;
        std::string input;
        const char* builtinSet;
        std::function<void(Parameters&)> adjust;
        std::string detail;
    } failures[] = {
        {"no PAdES signature or widget", test::classicPdf(1), "ParametryTolmek_KSeF", nullptr, ""},
        {"font codes beyond a byte", test::classicPdf(1), "ParametryTarnel",
         [](Parameters& parameters) {
             // 60000000 is beyond what a one-byte font code can hold; the path accepts it, so the
             // refusal must come from the signer.
             ASSERT_TRUE(schemes::ObjectExtensions::SetPropertyValueByPath(
                 parameters, "PAdES.Widget.Font[0].Item.LastChar", 60000000));
         },
         "SignerException Parametr PAdES.Widget.Font[0].Item.LastChar ma wartość 60000000"},
    };
    for (const Form form : {Form::File, Form::Stream}) {
        for (const auto& failure : failures) {
            SCOPED_TRACE(std::string(formName(form)) + ", " + failure.name);
            Parameters parameters = builtinSet(failure.builtinSet);
            if (failure.adjust)
                failure.adjust(parameters);
            CoreRun run(form, parameters, failure.input, "umowa.pdf");
            try {
                run.core().Sign(certificateOf(kJan));
                ADD_FAILURE() << "signed";
            } catch (const SigningException& e) {
                expectFramedReason(e.message(), "Bliżej nieznany powód wystąpienia błędu");
                EXPECT_NE(e.message().find("\n\nInformacja techniczna:\n" + failure.detail), std::string::npos)
                    << e.message();
            }
            // Nothing reaches the output before the signed document is whole.
            EXPECT_EQ(run.output(), "");
            EXPECT_FALSE(run.disposeKeepsOutput());
        }
    }
}

// Every encrypted PDF is refused with one text when it is signed, whether
// its encryption lets it be read (an owner password only) or not (a user
// password, a security handler or a revision no reader knows).
TEST_F(QualifiedSignerCoreTest, EveryEncryptedPdfIsRefusedWithOneText)
{
    const std::string page = test::classicPdf(1);
    // Has only an owner password, so it opens without one; it is also the base for the unknown
    // handler and unknown revision cases.
    const std::string ownerPasswordOnly = test::encryptedPdf(page, "", {"256"});
    struct Case {
        std::string name;
        std::string input;
    };
    std::vector<Case> cases = {
        {"owner password only", ownerPasswordOnly},
        {"user password, AES-256", test::encryptedPdf(page, "tajne", {"256"})},
        {"user password, AES-128", test::encryptedPdf(page, "tajne", {"128", "--use-aes=y"})},
        {"user password, RC4", test::encryptedPdf(page, "tajne", {"128", "--use-aes=n"})},
        {"unknown security handler", test::withUnknownSecurityHandler(ownerPasswordOnly)},
        {"unknown revision", test::withUnknownRevision(ownerPasswordOnly)},
    };
    // A manual that a Debian package ships, made by another program.
    const fs::path manual = "/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf";
    // When the manual is absent the case is skipped with a note instead of failing.
    if (fs::exists(manual))
        cases.push_back({manual.string() + " with a user password",
                         test::encryptedPdf(test::readFile(manual), "tajne", {"256"})});
    else
        std::printf("[   NOTE   ] %s of shared-mime-info is not installed\n", manual.c_str());

    for (const Form form : {Form::File, Form::Stream}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(formName(form)) + ", " + c.name);
            Parameters parameters = builtinSet("ParametryTarnel");
            std::optional<CoreRun> run;
            // Held in an optional so construction can run inside ASSERT_NO_THROW: the refusal must
            // come from Sign, not from opening the document.
            ASSERT_NO_THROW(run.emplace(form, parameters, c.input, "umowa.pdf")) << "the core refused it already";
            try {
                run->core().Sign(certificateOf(kJan));
                ADD_FAILURE() << "signed";
            } catch (const SigningException& e) {
                expectFramedReason(e.message(), "Bliżej nieznany powód wystąpienia błędu");
                // Every case gives this same technical text, whether or not the document could be
                // decrypted.
                EXPECT_NE(e.message().find("\n\nInformacja techniczna:\nSignerException Dokument został zaszyfrowany i "
                                           "nie może być podpisany!"),
                          std::string::npos)
                    << e.message();
            }
            EXPECT_EQ(run->output(), "");
            EXPECT_FALSE(run->disposeKeepsOutput());
        }
    }
}

TEST_F(QualifiedSignerCoreTest, PdfAttemptAfterACancelledPinHoldsTheInputOnceAndOneSignature)
{
    // The first prompt cancels, and the second gives the token PIN.
    test::ScriptedPinPrompt prompt({std::nullopt, SoftHsmToken::kUserPin});
    Parameters parameters = builtinSet("ParametryBrivo");
    const std::string input = test::classicPdf(2);
    CoreRun run(Form::File, parameters, input, "umowa.pdf");
    try {
        run.core().Sign(certificateOf(kPiotr));
        ADD_FAILURE() << "signed without a PIN";
    } catch (const SigningException& e) {
        EXPECT_EQ(e.message(), PinPrompt::cancelled().message());
    }
    ASSERT_TRUE(run.core().Sign(certificateOf(kPiotr)));
    const std::string output = run.output();
    // A %PDF- found after the first byte would mean the input was written twice.
    EXPECT_EQ(output.find("%PDF-", 1), std::string::npos) << "the input is in the output twice";
    // With count 1, this also checks that the cancelled attempt left no signature behind.
    expectSignedPdf(input, output, kPiotr);
    EXPECT_TRUE(run.disposeKeepsOutput());
}

}  // namespace
}  // namespace sidrel::QualifiedSignature
