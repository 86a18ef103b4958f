/*
 * Signs many XML documents with XadesSigner, enveloped and enveloping, with RSA and EC keys. Each
 * output must verify with xmlsec1 and hold the input unchanged in canonical form. Helpers sign
 * with one test PKI built on first use and parse the output into SignedXml for XPath queries over
 * the ds and xades prefixes. unsignedContent takes the signed document back out so it can be
 * compared with the input. Further tests check the element layout, the identifiers, the signing
 * time, and the errors raised for bad formats, missing parameters, unreadable documents and
 * failing keys.
 */
#include "xmlsig/XadesSigner.h"

#include "base/Base64.h"
#include "base/Clock.h"
#include "base/Error.h"
#include "kit/KitError.h"
#include "signing/SignerException.h"
#include "support/ScopedTimeZone.h"
#include "support/TempDir.h"
#include "support/TestPki.h"
#include "support/TestSigningKey.h"
#include "support/XmlSecVerify.h"
#include "xml/LibXml.h"

#include <libxml/c14n.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <openssl/sha.h>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <regex>
#include <set>

namespace sidrel {
namespace {

using test::KeyType;
using Format = XAdESSignatureFormat;

// XPath only knows these namespaces through the prefixes that SignedXml::nodes registers for them.
constexpr char kDs[] = "http://www.w3.org/2000/09/xmldsig#";
constexpr char kXades[] = "http://uri.etsi.org/01903/v1.3.2#";

// The test CA, one RSA and one EC signer it issued, and the CA certificate
// as a file for xmlsec1. Made once: RSA keys take a while.
struct Pki {
    // Members initialize in declaration order: ca must exist before rsa and ec are issued from it,
    // and folder before caPem is written into it.
    test::TestCa ca;
    test::TestCertificate rsa = ca.issue(signerRequest(KeyType::Rsa));
    test::TestCertificate ec = ca.issue(signerRequest(KeyType::Ec));
    test::TempDir folder;
    std::filesystem::path caPem = folder.write("ca.pem", ca.certificate().certificatePem());

    // Static so other tests can start from the same subject and change fields such as the serial.
    static test::CertificateRequest signerRequest(KeyType type)
    {
        test::CertificateRequest request;
        request.subject = {{"C", "PL"}, {"CN", "Jan Testowy"}, {"serialNumber", "PNOPL-12345678901"}};
        request.keyType = type;
        return request;
    }

    // Any type other than Rsa returns the EC signer.
    const test::TestCertificate& signer(KeyType type) const { return type == KeyType::Rsa ? rsa : ec; }
};

const Pki& pki()
{
    // A function-local static is built on the first call and then shared by every test in the
    // process.
    static const Pki instance;
    return instance;
}

// Without an engaged Signature the signer throws ArgumentError, so every caller that wants a
// signature starts here.
XAdESParameters parametersFor(Format format)
{
    XAdESParameters parameters;
    parameters.Signature.emplace().Format = format;
    return parameters;
}

// The certificate is rebuilt from DER and the key wrapped anew on each call; the PKI itself is
// never changed.
std::string sign(std::string_view input, const XAdESParameters& parameters, KeyType type = KeyType::Rsa)
{
    const test::TestCertificate& signer = pki().signer(type);
    const test::TestSigningKey key(signer.key());
    return XadesSigner(Certificate::fromDer(signer.certificateDer()), key).sign(input, parameters);
}

std::string sign(std::string_view input, Format format, KeyType type = KeyType::Rsa)
{
    return sign(input, parametersFor(format), type);
}

// A signed document read back, with XPath over the ds and xades prefixes.
class SignedXml {
public:
    // A document that fails to parse throws here, so every other member may assume document_ is
    // set.
    explicit SignedXml(std::string_view bytes)
        : document_(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                                  libxml::kSafeParseOptions))
    {
        if (!document_)
            throw std::runtime_error("the signed document does not parse");
    }

    xmlDoc* document() const { return document_.get(); }

    std::vector<xmlNode*> nodes(const std::string& path) const
    {
        // Both the context and the result are freed by their deleters, also when the bad-XPath
        // exception leaves early.
        std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> context(
            xmlXPathNewContext(document_.get()), xmlXPathFreeContext);
        xmlXPathRegisterNs(context.get(), libxml::xmlChars("ds"), libxml::xmlChars(kDs));
        xmlXPathRegisterNs(context.get(), libxml::xmlChars("xades"), libxml::xmlChars(kXades));
        std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> result(
            xmlXPathEvalExpression(libxml::xmlChars(path.c_str()), context.get()), xmlXPathFreeObject);
        // xmlXPathEvalExpression gives null for an expression it cannot compile.
        if (!result)
            throw std::runtime_error("bad XPath " + path);
        std::vector<xmlNode*> found;
        // nodesetval can be null, for an empty set or a result that is not a node set; both give
        // an empty vector. The returned pointers belong to document_ and live only as long as this
        // object.
        if (result->nodesetval)
            for (int i = 0; i < result->nodesetval->nodeNr; ++i)
                found.push_back(result->nodesetval->nodeTab[i]);
        return found;
    }

    // The text of the single node at `path`; fails the test unless exactly one.
    std::string text(const std::string& path) const
    {
        const std::vector<xmlNode*> found = nodes(path);
        // ADD_FAILURE does not stop the test, so an empty string is returned and the calling
        // EXPECT then fails too.
        if (found.size() != 1) {
            ADD_FAILURE() << path << " selects " << found.size() << " nodes";
            return {};
        }
        // For an attribute node this is its value; a null result is read as empty.
        libxml::String content(xmlNodeGetContent(found[0]));
        return content ? libxml::chars(content.get()) : "";
    }

private:
    libxml::Doc document_;
};

// The canonical form with comments of a whole document: everything that
// signing must keep, whatever the encoding and the form of the markup.
std::string canonicalWithComments(xmlDoc* document)
{
    xmlChar* bytes = nullptr;
    // A null node set means the whole document. The 1 asks for comments to be kept.
    const int size = xmlC14NDocDumpMemory(document, nullptr, XML_C14N_1_0, nullptr, 1, &bytes);
    // owner frees the buffer on every path, including a failed dump.
    libxml::String owner(bytes);
    // A negative size means canonicalization failed; the marker text makes a comparison fail
    // visibly instead of throwing.
    return size < 0 ? std::string("(no canonical form)") : std::string(libxml::chars(bytes), size);
}

// The document that was signed, taken back out of the signed one.
std::string unsignedContent(const SignedXml& signedXml, Format format)
{
    // This edits the parsed tree in place, so signedXml no longer holds the signed form
    // afterwards.
    xmlDoc* document = signedXml.document();
    if (format == Format::Enveloped) {
        // Only the last signature is removed, the one added by this signing; earlier ones belong
        // to the input. at(0) throws if none is found.
        xmlNode* signature = signedXml.nodes("/*/ds:Signature[last()]").at(0);
        xmlUnlinkNode(signature);
        xmlFreeNode(signature);
    } else {
        // The signed document is the single element child of the Object that has an Id.
        xmlNode* root = signedXml.nodes("/ds:Signature/ds:Object[@Id]/*").at(0);
        xmlUnlinkNode(root);
        // The element is unlinked first so it is not freed with the old root; xmlDocSetRootElement
        // returns the old root, the ds:Signature, which is freed here.
        xmlFreeNode(xmlDocSetRootElement(document, root));
    }
    return canonicalWithComments(document);
}

std::string signatureIdOf(const SignedXml& signedXml, Format format)
{
    // xmlsec1 is told which signature to check by this Id.
    return signedXml.text(format == Format::Enveloped ? "/*/ds:Signature[last()]/@Id" : "/ds:Signature/@Id");
}

test::ProcessResult verify(std::string_view signedBytes, const std::string& signatureId)
{
    // Each call writes to its own temporary folder, so repeated calls do not overwrite each
    // other's file.
    test::TempDir folder;
    return test::verifyWithXmlSec(folder.write("signed.xml", signedBytes), pki().caPem, signatureId);
}

// One input document for the parameterized signing test.
struct DocumentCase {
    const char* name;
    std::string input;
    // The start of the output: its XML declaration in the input's encoding.
    std::string start;
    // Bytes that must come through as they were.
    std::vector<std::string> kept;
};

const std::string kUtf8Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Puts a zero byte after each byte, which is UTF-16LE only for ASCII input.
std::string utf16le(std::string_view ascii)
{
    std::string bytes;
    for (const char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

const std::vector<DocumentCase>& documentCases()
{
    // Built once and indexed by the test parameter. Its size is read when the tests are
    // registered, so the list must not change afterwards.
    static const std::vector<DocumentCase> cases = {
        {"Utf8", kUtf8Declaration + "\n<Dokument>\n  <Pole>Zażółć gęślą jaźń</Pole>\n</Dokument>\n",
         kUtf8Declaration, {"<Pole>Zażółć gęślą jaźń</Pole>", "<Dokument>\n  <Pole>"}},
        {"NoDeclaration", "<a>ą€</a>", kUtf8Declaration, {"<a>ą€"}},
        {"Utf8WithByteOrderMark", "\xEF\xBB\xBF" + kUtf8Declaration + "<a>x</a>", kUtf8Declaration, {}},
        {"Namespaces",
         "<tns:Deklaracja xmlns:tns=\"http://crd.gov.pl/wzor/2023/12/29/13064/\" xmlns=\"urn:domyslna\" "
         "xmlns:etd=\"urn:etd\" xmlns:nieuzywana=\"urn:nieuzywana\" xmlns:ds=\"urn:inny-ds\">"
         "<tns:Naglowek><KodFormularza kodSystemowy=\"PIT-37 (29)\" etd:wersja=\"1\">PIT-37</KodFormularza>"
         "</tns:Naglowek><etd:Kwota>100</etd:Kwota><ds:Inny/><Pusty xmlns=\"\"/></tns:Deklaracja>",
         kUtf8Declaration,
         {"xmlns:nieuzywana=\"urn:nieuzywana\"", "xmlns=\"urn:domyslna\"", "<Pusty xmlns=\"\"/>", "<ds:Inny/>"}},
        {"CommentsAndProcessingInstructions",
         kUtf8Declaration +
             "\n<?xml-stylesheet type=\"text/xsl\" href=\"wzor.xsl\"?>\n<!-- przed dokumentem -->\n"
             "<a><!-- w środku --><?przetwarzanie dane?><b>tekst</b></a>\n<!-- po dokumencie -->\n",
         kUtf8Declaration,
         {"<?xml-stylesheet type=\"text/xsl\" href=\"wzor.xsl\"?>", "<!-- przed dokumentem -->",
          "<!-- w środku -->", "<?przetwarzanie dane?>", "<!-- po dokumencie -->"}},
        {"Iso88592",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?>\n<a atrybut=\"\xA3\xF3\x64\xBC\">Za\xBF\xF3\xB3\xE6 "
         "g\xEA\xB6l\xB1 ja\xBC\xF1</a>",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?>",
         {"Za\xBF\xF3\xB3\xE6 g\xEA\xB6l\xB1 ja\xBC\xF1", "atrybut=\"\xA3\xF3\x64\xBC\""}},
        {"Windows1250",
         "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n<a>Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1 "
         "\x84\x94\x80</a>",
         "<?xml version=\"1.0\" encoding=\"windows-1250\"?>",
         {"Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1 \x84\x94\x80"}},
        {"Cdata", "<a><b><![CDATA[<nie>znacznik</nie> & \"cudzysłów\" ]]]]></b></a>", kUtf8Declaration,
         {"<![CDATA[<nie>znacznik</nie> & \"cudzysłów\" ]]]]>"}},
        {"WhiteSpaceAndXmlAttributes",
         "<a xml:lang=\"pl\" xml:space=\"preserve\">\n\t<b c=\"&amp;&lt;&quot;&#9;\" d='x'>  dwie  spacje  "
         "</b>\r\n  <c/>\n\n</a>",
         kUtf8Declaration, {"\n\t<b c=\"&amp;&lt;&quot;&#9;\" d=\"x\">  dwie  spacje  </b>\n  <c/>\n\n"}},
        // A document type declaration is written back as it stood.
        {"InternalSubsetWithoutEntities", "<!DOCTYPE a [<!ELEMENT a ANY>]>\n<a>x</a>", kUtf8Declaration,
         {"<!DOCTYPE a [<!ELEMENT a ANY>]>"}},
        {"InternalSubsetWithCommentsAndUnusedEntity",
         kUtf8Declaration + "\n<!DOCTYPE lista [\n\t<!ELEMENT lista (poz*)>\n\t<!ATTLIST poz\n\t\tkod\tCDATA\t#REQUIRED\n"
                            "\t>\n\t<!-- komentarz z ] i > -->\n\t<!ENTITY firma \"Kelo ]>\">\n]>\n<lista><poz kod=\"1\"/></lista>",
         kUtf8Declaration,
         {"<!DOCTYPE lista [\n\t<!ELEMENT lista (poz*)>\n\t<!ATTLIST poz\n\t\tkod\tCDATA\t#REQUIRED\n\t>\n"
          "\t<!-- komentarz z ] i > -->\n\t<!ENTITY firma \"Kelo ]>\">\n]>"}},
        {"ExternalDocumentType",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n\t<dir>/usr/share/fonts</dir>\n</fontconfig>\n",
         kUtf8Declaration, {"<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">"}},
        {"PublicIdentifierAcrossLines",
         "<!DOCTYPE node PUBLIC\n\"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
         "\"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n<node name=\"/\"/>",
         kUtf8Declaration,
         {"<!DOCTYPE node PUBLIC\n\"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
          "\"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">"}},
        {"Windows1250DocumentType",
         "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n<!DOCTYPE a [<!ATTLIST a opis CDATA \"x\">]>\n<a>\xB9</a>",
         "<?xml version=\"1.0\" encoding=\"windows-1250\"?>", {"<!DOCTYPE a [<!ATTLIST a opis CDATA \"x\">]>", "<a>\xB9"}},
        // libxml2 would write an XHTML document in its XHTML mode, adding a
        // meta element to the head after the digest was taken.
        {"XhtmlDocument",
         "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\n"
         "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Faktura</title></head><body><p>x<br/></p></body></html>",
         kUtf8Declaration,
         {"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">",
          "<head><title>Faktura</title></head>", "<br/>"}},
        {"Utf16", "\xFF\xFE" + utf16le("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>x</a>"),
         "\xFF\xFE" + utf16le("<?xml version=\"1.0\" encoding=\"UTF-16\"?>"), {}},
    };
    // Sixteen documents, each signed four ways below.
    return cases;
}

using SigningCase = std::tuple<std::size_t, Format, KeyType>;

// The parameter is (document index, format, key type).
class XadesSignerDocumentTest : public testing::TestWithParam<SigningCase> {};

// Each document, enveloped and enveloping, with RSA and EC keys: the
// signature verifies with xmlsec1, and the document inside is the input
// with its markup, encoding and declaration kept.
TEST_P(XadesSignerDocumentTest, SignatureVerifiesAndDocumentSurvives)
{
    const auto& [index, format, keyType] = GetParam();
    const DocumentCase& document = documentCases()[index];

    const std::string output = sign(document.input, format, keyType);

    // The declaration must come out in the input's encoding. For the byte-order-mark case the
    // expected start has no mark, so the mark is dropped.
    EXPECT_EQ(output.substr(0, document.start.size()), document.start);
    // Kept bytes are written as a serializer writes them after parsing. In the white-space case,
    // d='x' comes back as d="x" and \r\n as \n, because XML parsing normalizes line ends.
    for (const std::string& kept : document.kept)
        EXPECT_NE(output.find(kept), std::string::npos) << "lost: " << kept << "\nin:\n" << output;

    const SignedXml signedXml(output);
    const std::string signatureId = signatureIdOf(signedXml, format);
    const test::ProcessResult verified = verify(output, signatureId);
    // The signed output is printed too, so a failing case can be inspected.
    EXPECT_EQ(verified.exitCode, 0) << verified.output << "\n" << output;

    // The input is parsed on its own, and both sides are compared in canonical form with comments.
    // Encoding and quoting may differ, but content, comments and processing instructions may not.
    const SignedXml original(document.input);
    // unsignedContent changes signedXml, so it must come after every other use of it.
    EXPECT_EQ(unsignedContent(signedXml, format), canonicalWithComments(original.document()));
}

std::string caseName(const testing::TestParamInfo<SigningCase>& info)
{
    const auto& [index, format, keyType] = info.param;
    // Gives names such as Utf8EnvelopedRsa; the case names hold only letters and digits, as gtest
    // requires.
    return std::string(documentCases()[index].name) + (format == Format::Enveloped ? "Enveloped" : "Enveloping") +
           (keyType == KeyType::Rsa ? "Rsa" : "Ec");
}

// 16 documents × 2 formats × 2 key types give 64 tests.
INSTANTIATE_TEST_SUITE_P(Documents, XadesSignerDocumentTest,
                         testing::Combine(testing::Range<std::size_t>(0, documentCases().size()),
                                          testing::Values(Format::Enveloped, Format::Enveloping),
                                          testing::Values(KeyType::Rsa, KeyType::Ec)),
                         caseName);

// The checks above mean something only if xmlsec1 rejects what it should:
// changed data, changed signed properties, a certificate of another CA.
TEST(XadesSignerTest, VerifierRejectsChangedSignaturesAndUntrustedSigners)
{
    const std::string output = sign("<a>dane</a>", Format::Enveloped);
    const std::string signatureId = signatureIdOf(SignedXml(output), Format::Enveloped);
    // The unchanged output must pass first, so each failure below is caused by the single change.
    ASSERT_EQ(verify(output, signatureId).exitCode, 0);

    // Replaces only the first occurrence. If the text is missing, the EXPECT fails and replace at
    // npos throws std::out_of_range.
    const auto changed = [&](const std::string& from, const std::string& to) {
        std::string copy = output;
        const std::size_t at = copy.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return copy.replace(at, from.size(), to);
    };
    // Changes the signed data itself.
    EXPECT_NE(verify(changed("<a>dane", "<a>dano"), signatureId).exitCode, 0);
    // text/xml is the default MimeType in DataObjectFormat, so this changes the signed properties,
    // not the data.
    EXPECT_NE(verify(changed("text/xml", "text/plain"), signatureId).exitCode, 0);

    // The signature is untouched here; only the trusted CA given to xmlsec1 differs.
    const test::TestCa otherCa("Inne CA");
    test::TempDir folder;
    EXPECT_NE(test::verifyWithXmlSec(folder.write("signed.xml", output),
                                     folder.write("other-ca.pem", otherCa.certificate().certificatePem()),
                                     signatureId)
                  .exitCode,
              0);
}

TEST(XadesSignerTest, EnvelopedSignatureIsTheLastChildOfTheRootAndCoversTheWholeDocument)
{
    // The children of a are b, the "\n" text node and the signature, so the signature goes after
    // the white space.
    const SignedXml signedXml(sign("<a><b/>\n</a>", Format::Enveloped));

    const std::vector<xmlNode*> children = signedXml.nodes("/a/node()");
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(signedXml.nodes("/a/ds:Signature")[0], children[2]);
    // An empty URI refers to the whole document.
    EXPECT_EQ(signedXml.text("/a/ds:Signature/ds:SignedInfo/ds:Reference[1]/@URI"), "");
    const std::vector<xmlNode*> transforms =
        signedXml.nodes("/a/ds:Signature/ds:SignedInfo/ds:Reference[1]/ds:Transforms/ds:Transform/@Algorithm");
    // Exactly two transforms: remove the enveloped signature, then inclusive C14N 1.0 without
    // comments.
    ASSERT_EQ(transforms.size(), 2u);
    EXPECT_EQ(signedXml.text("(//ds:Transform)[1]/@Algorithm"),
              "http://www.w3.org/2000/09/xmldsig#enveloped-signature");
    EXPECT_EQ(signedXml.text("(//ds:Transform)[2]/@Algorithm"), "http://www.w3.org/TR/2001/REC-xml-c14n-20010315");
}

TEST(XadesSignerTest, EnvelopingSignatureHoldsTheDocumentInTheReferencedObject)
{
    const SignedXml signedXml(sign("<a><b/></a>", Format::Enveloping));

    // Object[a] picks the Object that holds the signed root element a.
    const std::string objectId = signedXml.text("/ds:Signature/ds:Object[a]/@Id");
    EXPECT_TRUE(std::regex_match(objectId, std::regex("SignedObject-[0-9]+"))) << objectId;
    EXPECT_EQ(signedXml.text("/ds:Signature/ds:SignedInfo/ds:Reference[1]/@URI"), "#" + objectId);
    // The enveloping reference points to the Object by Id and needs no transforms.
    EXPECT_TRUE(signedXml.nodes("/ds:Signature/ds:SignedInfo/ds:Reference[1]/ds:Transforms").empty());
}

// What the signature reader and XAdES verifiers look for.
TEST(XadesSignerTest, QualifyingPropertiesNameTheSignerAndTheSignedData)
{
    test::CertificateRequest request = Pki::signerRequest(KeyType::Ec);
    // The big-endian bytes 01 00 are 256, the serial expected in IssuerSerial.
    request.serial = std::vector<unsigned char>{0x01, 0x00};
    // The comma in the CA name must come out escaped as \, in X509IssuerName.
    const test::TestCertificate certificate = test::TestCa("Centrum Łódź, Testowe").issue(request);
    const test::TestSigningKey key(certificate.key());

    const SignedXml signedXml(XadesSigner(Certificate::fromDer(certificate.certificateDer()), key)
                                  .sign("<a/>", parametersFor(Format::Enveloped)));

    const std::string signature = "/a/ds:Signature";
    EXPECT_EQ(signedXml.text(signature + "/ds:SignedInfo/ds:SignatureMethod/@Algorithm"),
              "http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha256");
    EXPECT_EQ(signedXml.text(signature + "/ds:SignedInfo/ds:CanonicalizationMethod/@Algorithm"),
              "http://www.w3.org/TR/2001/REC-xml-c14n-20010315");
    // Three digests in all, every one SHA-256: the data reference, the SignedProperties reference
    // and the certificate digest.
    EXPECT_EQ(signedXml.nodes("//ds:DigestMethod[@Algorithm='http://www.w3.org/2001/04/xmlenc#sha256']").size(), 3u);
    EXPECT_EQ(signedXml.nodes("//ds:DigestMethod").size(), 3u);

    const std::string der = certificate.certificateDer();
    EXPECT_EQ(signedXml.text(signature + "/ds:KeyInfo/ds:X509Data/ds:X509Certificate"),
              base64Encode({reinterpret_cast<const std::uint8_t*>(der.data()), der.size()}));

    const std::string properties = signature + "/ds:Object/xades:QualifyingProperties";
    // The qualifying properties point back at the signature's own Id.
    EXPECT_EQ(signedXml.text(properties + "/@Target"), "#" + signedXml.text(signature + "/@Id"));
    const std::string propertiesId = signedXml.text(properties + "/xades:SignedProperties/@Id");
    EXPECT_EQ(signedXml.text(signature + "/ds:SignedInfo/ds:Reference[@Type='http://uri.etsi.org/01903#"
                                         "SignedProperties']/@URI"),
              "#" + propertiesId);

    const std::string signatureProperties = properties + "/xades:SignedProperties/xades:SignedSignatureProperties";
    const std::string cert = signatureProperties + "/xades:SigningCertificate/xades:Cert";
    std::array<unsigned char, 32> certDigest{};
    // CertDigest must be the SHA-256 of the signer's DER certificate, in base64.
    SHA256(reinterpret_cast<const unsigned char*>(der.data()), der.size(), certDigest.data());
    EXPECT_EQ(signedXml.text(cert + "/xades:CertDigest/ds:DigestValue"), base64Encode(certDigest));
    EXPECT_EQ(signedXml.text(cert + "/xades:IssuerSerial/ds:X509IssuerName"), "CN=Centrum Łódź\\, Testowe,O=Sidrel Tests,C=PL");
    EXPECT_EQ(signedXml.text(cert + "/xades:IssuerSerial/ds:X509SerialNumber"), "256");
    // The policy identifier holds exactly one child, an empty SignaturePolicyImplied.
    EXPECT_EQ(signedXml.nodes(signatureProperties +
                              "/xades:SignaturePolicyIdentifier[count(*)=1]/xades:SignaturePolicyImplied[not(node())]")
                  .size(),
              1u);

    const std::string referenceId = signedXml.text(signature + "/ds:SignedInfo/ds:Reference[1]/@Id");
    EXPECT_TRUE(std::regex_match(referenceId, std::regex("ObjectReference-[0-9]+"))) << referenceId;
    // DataObjectFormat names the first reference, the one over the data.
    EXPECT_EQ(signedXml.text(properties + "/xades:SignedProperties/xades:SignedDataObjectProperties/"
                                          "xades:DataObjectFormat/@ObjectReference"),
              "#" + referenceId);
}

TEST(XadesSignerTest, DataObjectFormatTakesDefaultsOnlyForAbsentValues)
{
    struct Case {
        const char* name;
        std::optional<XAdESDataObjectFormat> format;
        std::array<const char*, 3> expected;  // Description, MimeType, Encoding
    };
    XAdESDataObjectFormat empty;
    XAdESDataObjectFormat emptyDescription;
    // An engaged empty string differs from an absent value and must be kept, not replaced by the
    // default.
    emptyDescription.Description = "";
    XAdESDataObjectFormat own;
    own.Description = "Faktura <VAT> & korekta";
    own.MimeType = "application/xml";
    own.Encoding = "UTF-8";
    const std::vector<Case> cases = {
        {"no DataObjectFormat", std::nullopt, {"Dokument XML", "text/xml", "http://www.w3.org/2000/09/xmldsig#base64"}},
        {"all values absent", empty, {"Dokument XML", "text/xml", "http://www.w3.org/2000/09/xmldsig#base64"}},
        {"empty description", emptyDescription, {"", "text/xml", "http://www.w3.org/2000/09/xmldsig#base64"}},
        {"own values", own, {"Faktura <VAT> & korekta", "application/xml", "UTF-8"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XAdESParameters parameters = parametersFor(Format::Enveloped);
        // The first case leaves DataObjectFormat unset; the second sets it with every field
        // absent. Both must give the same defaults.
        if (c.format)
            parameters.Signature->DataObjectFormat.emplace(*c.format);
        const std::string output = sign("<a/>", parameters);
        const SignedXml signedXml(output);
        const std::string format = "//xades:DataObjectFormat";
        EXPECT_EQ(signedXml.text(format + "/xades:Description"), c.expected[0]);
        EXPECT_EQ(signedXml.text(format + "/xades:MimeType"), c.expected[1]);
        EXPECT_EQ(signedXml.text(format + "/xades:Encoding"), c.expected[2]);
        // Exactly the three children, whatever the input, and each output must still verify.
        EXPECT_EQ(signedXml.nodes(format + "/*").size(), 3u);
        EXPECT_EQ(verify(output, signatureIdOf(signedXml, Format::Enveloped)).exitCode, 0);
    }
}

// Each enveloping signature carries four Ids: Signature, ObjectReference, SignedObject and
// SignedProperties.
TEST(XadesSignerTest, TwoSigningsDrawDifferentIdentifiers)
{
    const SignedXml first(sign("<a/>", Format::Enveloping));
    const SignedXml second(sign("<a/>", Format::Enveloping));

    std::set<std::string> ids;
    for (const SignedXml* signedXml : {&first, &second})
        for (xmlNode* id : signedXml->nodes("//@Id")) {
            libxml::String text(xmlNodeGetContent(id));
            EXPECT_TRUE(std::regex_match(libxml::chars(text.get()),
                                         std::regex("(Signature|ObjectReference|SignedObject|SignedProperties)-"
                                                    "[0-9]{1,10}")))
                << libxml::chars(text.get());
            // insert reports false for an Id already seen, so any repeat across the two signings
            // fails here.
            EXPECT_TRUE(ids.insert(libxml::chars(text.get())).second) << libxml::chars(text.get());
        }
    // Four from each signature: all eight must differ.
    EXPECT_EQ(ids.size(), 8u);
}

// The enveloped transform takes out only the signature being checked, so a
// later enveloped signature covers the earlier one, which stops verifying.
TEST(XadesSignerTest, SecondSignatureGoesBesideTheFirst)
{
    const std::string once = sign("<a><b>dane</b></a>", Format::Enveloped, KeyType::Ec);
    const std::string twice = sign(once, Format::Enveloped, KeyType::Rsa);

    const SignedXml signedXml(twice);
    const std::vector<xmlNode*> signatures = signedXml.nodes("/a/ds:Signature");
    ASSERT_EQ(signatures.size(), 2u);
    // The second signature is appended as the new last child of the root, after the first.
    EXPECT_EQ(signedXml.nodes("/a/*[last()]")[0], signatures[1]);

    const std::string firstId = signedXml.text("/a/ds:Signature[1]/@Id");
    const std::string secondId = signedXml.text("/a/ds:Signature[2]/@Id");
    // verify runs a second time only to print xmlsec1's output on failure.
    EXPECT_EQ(verify(twice, secondId).exitCode, 0) << verify(twice, secondId).output;
    // The first signature's digest over the whole document now includes the second signature.
    EXPECT_NE(verify(twice, firstId).exitCode, 0);
    // The first signature verified before the second was added, so its failure above comes from
    // the addition alone.
    EXPECT_EQ(verify(once, firstId).exitCode, 0);
}

// The earlier signature travels inside the object; its own reference to
// the whole document can no longer hold, which is its nature, not ours.
TEST(XadesSignerTest, EnvelopingSignatureWrapsASignedDocument)
{
    const std::string inner = sign("<a>dane</a>", Format::Enveloped, KeyType::Ec);
    const std::string outer = sign(inner, Format::Enveloping, KeyType::Rsa);

    const SignedXml signedXml(outer);
    // The inner enveloped signature stays inside its own root a within the Object.
    EXPECT_EQ(signedXml.nodes("/ds:Signature/ds:Object/a/ds:Signature").size(), 1u);
    // Only the outer signature is checked.
    EXPECT_EQ(verify(outer, signedXml.text("/ds:Signature/@Id")).exitCode, 0);
}

TEST(XadesSignerTest, SigningTimeIsNowInUtc)
{
    // Local 12:30:15 in summer time, two hours ahead of UTC, must come out as 10:30:15Z, with the
    // fraction of a second dropped.
    const test::ScopedTimeZone zone(test::kPolishTimeZone);
    const std::string path = "//xades:SigningTime";
    {
        const Clock::Override clock(DateTime(2024, 7, 1, 12, 30, 15, 1234567, DateTimeKind::Local));
        EXPECT_EQ(SignedXml(sign("<a/>", Format::Enveloped)).text(path), "2024-07-01T10:30:15Z");
    }

    // Once the override's scope ends, the real clock is used again; the time must be UTC seconds
    // with a Z.
    const std::string text = SignedXml(sign("<a/>", Format::Enveloped)).text(path);
    ASSERT_TRUE(std::regex_match(text, std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z"))) << text;
    std::tm fields{};
    ASSERT_NE(strptime(text.c_str(), "%Y-%m-%dT%H:%M:%SZ", &fields), nullptr);
    // timegm reads the fields as UTC. The result must be within two minutes of now.
    const auto signedAt = std::chrono::system_clock::from_time_t(timegm(&fields));
    EXPECT_LT(std::chrono::abs(std::chrono::system_clock::now() - signedAt), std::chrono::minutes(2));
}

TEST(XadesSignerTest, FormatOtherThanEnvelopedOrEnvelopingIsRefusedBeforeReading)
{
    // Neither enveloped nor enveloping. The input is not XML, so getting SignerException rather
    // than XmlFormatError shows the format is checked before parsing.
    for (const auto value : {2, -1, 4}) {
        try {
            sign("not XML at all", static_cast<Format>(value));
            ADD_FAILURE() << "format " << value << " was accepted";
        } catch (const SignerException& e) {
            EXPECT_STREQ(e.what(), "Niepoprawny format podpisu!");
        }
    }
}

TEST(XadesSignerTest, ParametersWithoutSignatureFail)
{
    // Parameters without Signature set are refused.
    EXPECT_THROW(sign("<a/>", XAdESParameters{}), ArgumentError);
}

TEST(XadesSignerTest, DocumentsThatCannotBeSignedFailClearly)
{
    // Unbalanced tags and empty input are both unreadable.
    EXPECT_THROW(sign("<a><b></a>", Format::Enveloped), XmlFormatError);
    EXPECT_THROW(sign("", Format::Enveloped), XmlFormatError);
    // Entities are never expanded, so a document that uses one cannot be read.
    try {
        // The parser does not expand entities, so a reference to one cannot be read. The message
        // must name the reference.
        sign("<!DOCTYPE a [<!ENTITY e \"wartość\">]><a>&e;</a>", Format::Enveloped);
        ADD_FAILURE() << "an entity reference was signed";
    } catch (const XmlFormatError& e) {
        EXPECT_NE(e.message().find("&e;"), std::string::npos) << e.what();
    }
}

// Forwards algorithm and bits to a real key so signing gets as far as the signature itself, where
// it then throws. real_ is only a reference, so the real key must outlive this one.
class FailingKey : public SigningKey {
public:
    explicit FailingKey(const SigningKey& real) : real_(real) {}
    KeyAlgorithm algorithm() const override { return real_.algorithm(); }
    int bits() const override { return real_.bits(); }
    std::vector<std::uint8_t> signDigest(DigestAlgorithm, std::span<const std::uint8_t>) const override
    {
        throw CryptoError("Operacja została anulowana przez użytkownika.", CryptoError::kCancelledByUser);
    }

private:
    const SigningKey& real_;
};

// The key's CryptoError must reach the caller with its code, not wrapped in another exception
// type.
TEST(XadesSignerTest, KeyFailurePassesUnchanged)
{
    const test::TestSigningKey real(pki().rsa.key());
    const FailingKey key(real);
    const XadesSigner signer(Certificate::fromDer(pki().rsa.certificateDer()), key);
    try {
        signer.sign("<a/>", parametersFor(Format::Enveloped));
        ADD_FAILURE() << "signed without a key";
    } catch (const CryptoError& e) {
        EXPECT_EQ(e.code(), CryptoError::kCancelledByUser);
    }
}

}  // namespace
}  // namespace sidrel
