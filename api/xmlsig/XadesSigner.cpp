/*
 * Builds one ds:Signature subtree with XAdES signed properties, places it in the parsed input, and
 * then fills in its values. The subtree is built detached, with its digest and signature values
 * empty. SignatureTree keeps pointers to the nodes that still need text or a digest. The steps
 * must run in this order: place the subtree, digest the data, digest the signed properties, then
 * digest and sign SignedInfo. Each digest is taken where the nodes stand, and SignedInfo holds
 * both earlier digest values. The finished tree is written back through libxml::writeDocument.
 */
#include "xmlsig/XadesSigner.h"

#include "base/Base64.h"
#include "base/Clock.h"
#include "base/Error.h"
#include "crypto/EcdsaSignature.h"
#include "crypto/OpenSsl.h"
#include "crypto/Random.h"
#include "signing/SignerException.h"
#include "xml/DocumentBytes.h"
#include "xml/XmlText.h"
#include "xmlsig/CanonicalDigest.h"
#include "xmlsig/XmlDsigUris.h"

#include <memory>
#include <new>

namespace sidrel {
namespace {

using namespace xmldsig;
using libxml::xmlChars;

// Used only when the data-object format record, or its matching field, is absent.
constexpr char kDefaultDescription[] = "Dokument XML";
constexpr char kDefaultMimeType[] = "text/xml";

// Frees a node with its whole subtree while the node has no parent yet. Once a node is attached,
// ownership passes to the parent.
struct NodeDeleter {
    void operator()(xmlNode* node) const noexcept { xmlFreeNode(node); }
};
using OwnedNode = std::unique_ptr<xmlNode, NodeDeleter>;

xmlNode* newElement(xmlDoc* document, xmlNs* ns, const char* name)
{
    xmlNode* element = xmlNewDocNode(document, ns, xmlChars(name), nullptr);
    if (!element)
        throw std::bad_alloc();
    return element;
}

// The new element stays owned here until xmlAddChild succeeds, so it is freed if attaching fails.
// After that the parent owns it.
xmlNode* addElement(xmlNode* parent, xmlNs* ns, const char* name)
{
    OwnedNode element(newElement(parent->doc, ns, name));
    if (!xmlAddChild(parent, element.get()))
        throw std::bad_alloc();
    return element.release();
}

// Empty text adds no child, so the element stays empty. The length is cast to int, as libxml2
// requires.
void addText(xmlNode* element, std::string_view text)
{
    if (text.empty())
        return;
    OwnedNode node(xmlNewDocTextLen(element->doc, reinterpret_cast<const xmlChar*>(text.data()),
                                    static_cast<int>(text.size())));
    if (!node || !xmlAddChild(element, node.get()))
        throw std::bad_alloc();
    node.release();
}

xmlNode* addTextElement(xmlNode* parent, xmlNs* ns, const char* name, std::string_view text)
{
    xmlNode* element = addElement(parent, ns, name);
    addText(element, text);
    return element;
}

// The value is stored as given; libxml2 escapes it when the document is written.
void setAttribute(xmlNode* element, const char* name, const std::string& value)
{
    if (!xmlNewProp(element, xmlChars(name), xmlChars(value.c_str())))
        throw std::bad_alloc();
}

xmlNode* addAlgorithm(xmlNode* parent, xmlNs* ns, const char* name, const char* algorithm)
{
    xmlNode* element = addElement(parent, ns, name);
    setAttribute(element, "Algorithm", algorithm);
    return element;
}

std::string base64(std::string_view bytes)
{
    return base64Encode({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

Sha256Digest sha256(std::string_view bytes)
{
    Sha256Digest digest{};
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1)
        ossl::throwLastError("Nie można obliczyć skrótu SHA-256");
    return digest;
}

// For example, the prefix "Signature-" followed by a random value such as 305419896 gives
// "Signature-305419896".
std::string randomId(const char* prefix)
{
    return prefix + std::to_string(randomUInt32());
}

// The signing time: now in UTC, whole seconds, xs:dateTime with Z.
std::string signingTime()
{
    // Subtracting ticks modulo kTicksPerSecond drops the fraction of the second, so the written
    // time carries no fractional seconds.
    const DateTime now = Clock::utcNow();
    return DateTime(now.ticks() - now.ticks() % DateTime::kTicksPerSecond, DateTimeKind::Utc).toIsoString();
}

// RFC 4514 (RFC 2253) text of a name; characters beyond ASCII are written
// as UTF-8 rather than escaped.
std::string rfc4514Name(const X509_NAME* name)
{
    ossl::UniquePtr<BIO> bio(BIO_new(BIO_s_mem()));
    // The RFC 2253 flags minus ASN1_STRFLGS_ESC_MSB leave bytes with the high bit set unescaped,
    // so non-ASCII characters stay UTF-8. A negative return, or a failed BIO allocation, throws.
    if (!bio || X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) < 0)
        ossl::throwLastError("Nie można zapisać nazwy wystawcy");
    return ossl::bioContents(bio.get());
}

std::string decimalSerialNumber(const X509* certificate)
{
    // A failed conversion leaves text null and throws. The decimal text is copied before
    // OPENSSL_free releases OpenSSL's buffer.
    ossl::UniquePtr<BIGNUM> number(ASN1_INTEGER_to_BN(X509_get0_serialNumber(certificate), nullptr));
    char* text = number ? BN_bn2dec(number.get()) : nullptr;
    if (!text)
        ossl::throwLastError("Nie można zapisać numeru seryjnego");
    std::string decimal(text);
    OPENSSL_free(text);
    return decimal;
}

// A value of the data-object format: the parameter's text, even when empty;
// the default only when the parameter (or its record) is absent.
std::string formatValue(const XAdESDataObjectFormat* format, std::optional<std::string> XAdESDataObjectFormat::*member,
                        const char* fallback)
{
    // The pointer-to-member picks one of the three optional fields. A present but empty string is
    // still used.
    if (format && (format->*member))
        return *(format->*member);
    return fallback;
}

// Drawn once for each signature. The object identifier stays empty for an enveloped signature.
struct Identifiers {
    std::string reference;
    std::string object;  // enveloping only
    std::string signature;
    std::string signedProperties;

    static Identifiers draw(bool enveloping)
    {
        Identifiers ids;
        ids.reference = randomId("ObjectReference-");
        if (enveloping)
            ids.object = randomId("SignedObject-");
        ids.signature = randomId("Signature-");
        ids.signedProperties = randomId("SignedProperties-");
        return ids;
    }
};

// The ds:Signature element with its digest and signature values still
// empty, and the nodes that the signing fills in or digests.
struct SignatureTree {
    OwnedNode signature;
    xmlNs* ds = nullptr;
    xmlNode* signedInfo = nullptr;
    xmlNode* dataDigest = nullptr;
    xmlNode* propertiesDigest = nullptr;
    xmlNode* signatureValue = nullptr;
    xmlNode* dataObject = nullptr;  // enveloping only
    xmlNode* signedProperties = nullptr;
};

// Builds SignedInfo and an empty SignatureValue. Callers append KeyInfo and the Object elements
// after them, which gives the element order XML-DSig expects. The ds namespace is declared on
// Signature itself, so every ds element below it uses that declaration.
SignatureTree buildSignedInfo(xmlDoc* document, const Identifiers& ids, bool enveloping, const char* signatureMethod)
{
    SignatureTree tree;
    tree.signature.reset(newElement(document, nullptr, "Signature"));
    xmlNode* signature = tree.signature.get();
    tree.ds = xmlNewNs(signature, xmlChars(kDsNamespace), xmlChars(kDsPrefix));
    if (!tree.ds)
        throw std::bad_alloc();
    xmlNs* ds = tree.ds;
    xmlSetNs(signature, ds);
    setAttribute(signature, "Id", ids.signature);

    tree.signedInfo = addElement(signature, ds, "SignedInfo");
    addAlgorithm(tree.signedInfo, ds, "CanonicalizationMethod", kC14n);
    addAlgorithm(tree.signedInfo, ds, "SignatureMethod", signatureMethod);

    xmlNode* dataReference = addElement(tree.signedInfo, ds, "Reference");
    setAttribute(dataReference, "Id", ids.reference);
    // An enveloping reference points at the data object's Id. An empty URI means the whole
    // document, which is why only the enveloped case gets the enveloped-signature and
    // canonicalisation transforms.
    setAttribute(dataReference, "URI", enveloping ? "#" + ids.object : std::string());
    if (!enveloping) {
        xmlNode* transforms = addElement(dataReference, ds, "Transforms");
        addAlgorithm(transforms, ds, "Transform", kEnvelopedSignature);
        addAlgorithm(transforms, ds, "Transform", kC14n);
    }
    addAlgorithm(dataReference, ds, "DigestMethod", kSha256);
    tree.dataDigest = addElement(dataReference, ds, "DigestValue");

    // The second reference covers xades:SignedProperties by its Id. The Type attribute marks it as
    // the signed-properties reference.
    xmlNode* propertiesReference = addElement(tree.signedInfo, ds, "Reference");
    setAttribute(propertiesReference, "Type", kSignedPropertiesType);
    setAttribute(propertiesReference, "URI", "#" + ids.signedProperties);
    addAlgorithm(propertiesReference, ds, "DigestMethod", kSha256);
    tree.propertiesDigest = addElement(propertiesReference, ds, "DigestValue");

    tree.signatureValue = addElement(signature, ds, "SignatureValue");
    return tree;
}

void addKeyInfo(SignatureTree& tree, std::string_view certificateDer)
{
    xmlNode* x509Data = addElement(addElement(tree.signature.get(), tree.ds, "KeyInfo"), tree.ds, "X509Data");
    addTextElement(x509Data, tree.ds, "X509Certificate", base64(certificateDer));
}

void addQualifyingProperties(SignatureTree& tree, const Identifiers& ids, const Certificate& certificate,
                             const XAdESDataObjectFormat* dataFormat)
{
    xmlNs* ds = tree.ds;
    // The Object that holds QualifyingProperties gets no Id. The xades namespace is declared on
    // QualifyingProperties.
    xmlNode* qualifyingProperties =
        addElement(addElement(tree.signature.get(), ds, "Object"), nullptr, "QualifyingProperties");
    xmlNs* xades = xmlNewNs(qualifyingProperties, xmlChars(kXadesNamespace), xmlChars(kXadesPrefix));
    if (!xades)
        throw std::bad_alloc();
    xmlSetNs(qualifyingProperties, xades);
    setAttribute(qualifyingProperties, "Target", "#" + ids.signature);

    tree.signedProperties = addElement(qualifyingProperties, xades, "SignedProperties");
    setAttribute(tree.signedProperties, "Id", ids.signedProperties);

    xmlNode* signatureProperties = addElement(tree.signedProperties, xades, "SignedSignatureProperties");
    addTextElement(signatureProperties, xades, "SigningTime", signingTime());
    xmlNode* cert = addElement(addElement(signatureProperties, xades, "SigningCertificate"), xades, "Cert");
    xmlNode* certDigest = addElement(cert, xades, "CertDigest");
    addAlgorithm(certDigest, ds, "DigestMethod", kSha256);
    // The digest of the certificate's DER bytes, base64 encoded, with its DigestMethod and
    // DigestValue in the ds namespace.
    addTextElement(certDigest, ds, "DigestValue", base64Encode(sha256(certificate.Der())));
    xmlNode* issuerSerial = addElement(cert, xades, "IssuerSerial");
    addTextElement(issuerSerial, ds, "X509IssuerName", rfc4514Name(X509_get_issuer_name(certificate.X509())));
    addTextElement(issuerSerial, ds, "X509SerialNumber", decimalSerialNumber(certificate.X509()));
    addElement(addElement(signatureProperties, xades, "SignaturePolicyIdentifier"), xades, "SignaturePolicyImplied");

    xmlNode* objectFormat = addElement(addElement(tree.signedProperties, xades, "SignedDataObjectProperties"),
                                       xades, "DataObjectFormat");
    // Ties the format to the data reference through that reference's Id.
    setAttribute(objectFormat, "ObjectReference", "#" + ids.reference);
    addTextElement(objectFormat, xades, "Description",
                   formatValue(dataFormat, &XAdESDataObjectFormat::Description, kDefaultDescription));
    addTextElement(objectFormat, xades, "MimeType",
                   formatValue(dataFormat, &XAdESDataObjectFormat::MimeType, kDefaultMimeType));
    addTextElement(objectFormat, xades, "Encoding",
                   formatValue(dataFormat, &XAdESDataObjectFormat::Encoding, kBase64));
}

// Enveloped: the signature goes last into the document element. Enveloping:
// it takes the document element's place, and that element goes into the
// signature's data object.
void placeSignature(xmlDoc* document, SignatureTree& tree)
{
    if (tree.dataObject) {
        // xmlDocSetRootElement returns the old, now unlinked document element. inputRoot owns it
        // until it is added under the data object.
        OwnedNode inputRoot(xmlDocSetRootElement(document, tree.signature.release()));
        if (!xmlAddChild(tree.dataObject, inputRoot.get()))
            throw std::bad_alloc();
        inputRoot.release();
    } else {
        // For an enveloped signature, the subtree becomes the last child of the document element.
        if (!xmlAddChild(xmlDocGetRootElement(document), tree.signature.get()))
            throw std::bad_alloc();
        tree.signature.release();
    }
}

}  // namespace

XadesSigner::XadesSigner(Certificate certificate, const SigningKey& key)
    : certificate_(std::move(certificate)), key_(key)
{
}

// Parameters are checked before the document is parsed, so bad parameters fail without reading the
// input.
std::string XadesSigner::sign(std::string_view input, const XAdESParameters& parameters) const
{
    const XAdESSignature* settings = parameters.Signature.get();
    if (!settings)
        throw ArgumentError("Parametry XAdES nie mają elementu Signature.");
    if (settings->Format != XAdESSignatureFormat::Enveloped && settings->Format != XAdESSignatureFormat::Enveloping)
        throw SignerException("Niepoprawny format podpisu!");
    // The texts go into the signed properties as they are.
    const XAdESDataObjectFormat* dataFormat = settings->DataObjectFormat.get();
    // Each present text goes through xmltext::requireFit, named by its parameter path for the
    // error message. Absent texts are skipped.
    for (const auto& [member, name] : {std::pair{&XAdESDataObjectFormat::Description, "Description"},
                                       std::pair{&XAdESDataObjectFormat::MimeType, "MimeType"},
                                       std::pair{&XAdESDataObjectFormat::Encoding, "Encoding"}})
        if (dataFormat && dataFormat->*member)
            xmltext::requireFit(*(dataFormat->*member),
                                std::string("Parametr XAdES.Signature.DataObjectFormat.") + name);
    const bool enveloping = settings->Format == XAdESSignatureFormat::Enveloping;
    // The key algorithm chooses both the SignatureMethod URI and the conversion to r||s after
    // signing.
    const bool ec = key_.algorithm() == KeyAlgorithm::Ec;
    const Identifiers ids = Identifiers::draw(enveloping);

    libxml::Doc document = libxml::readDocument(input);
    xmlDoc* doc = document.get();

    SignatureTree tree = buildSignedInfo(doc, ids, enveloping, ec ? kEcdsaSha256 : kRsaSha256);
    addKeyInfo(tree, certificate_.Der());
    if (enveloping) {
        // The data object comes after KeyInfo and before the QualifyingProperties object.
        tree.dataObject = addElement(tree.signature.get(), tree.ds, "Object");
        setAttribute(tree.dataObject, "Id", ids.object);
    }
    addQualifyingProperties(tree, ids, certificate_, dataFormat);
    // Taken before placeSignature releases ownership, because the enveloped digest needs it as the
    // excluded node.
    xmlNode* signature = tree.signature.get();
    placeSignature(doc, tree);

    // Digested where they stand, so that the context in scope counts.
    const Sha256Digest dataDigest =
        enveloping ? canonicalSha256(doc, tree.dataObject) : canonicalSha256(doc, nullptr, signature);
    addText(tree.dataDigest, base64Encode(dataDigest));
    // Digested after placement, so the ds and xades declarations in scope are part of the
    // canonical form.
    addText(tree.propertiesDigest, base64Encode(canonicalSha256(doc, tree.signedProperties)));

    // Must follow both DigestValue texts, because SignedInfo contains them; digesting it earlier
    // would sign empty values.
    const Sha256Digest signedInfoDigest = canonicalSha256(doc, tree.signedInfo);
    // The key signs the precomputed SHA-256 digest. For EC keys the result is rewritten to the raw
    // r||s form sized by the key's bit length.
    std::vector<std::uint8_t> signatureValue = key_.signDigest(DigestAlgorithm::Sha256, signedInfoDigest);
    if (ec)
        signatureValue = ecdsaRawSignature(signatureValue, key_.bits());
    addText(tree.signatureValue, base64Encode(signatureValue));

    // The input is passed back in so the output keeps the encoding the input declared.
    return libxml::writeDocument(doc, input, input.size() + 8192);
}

}  // namespace sidrel
