/*
 * Assembles the DER of a detached CMS SignedData with OpenSSL and signs it through a caller-given
 * SignatureMaker. assemble adds the signed attributes and sets the signature algorithm, passes the
 * DER of those attributes to the maker, and stores what the maker returns as the signature value.
 * sign passes a maker that hashes the attributes and asks the SigningKey. maximumSize runs the
 * same assembly with a zero digest and a filler value of the largest length, so both paths encode
 * the same structure.
 */
#include "pdf/PadesSignedData.h"

#include "base/Error.h"

#include <openssl/ess.h>
#include <openssl/objects.h>
#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <functional>

namespace sidrel::pdf {
namespace {

using SignatureMaker = std::function<std::vector<std::uint8_t>(std::span<const std::uint8_t> signedAttributes)>;

struct EssSigningCertV2Deleter {
    void operator()(ESS_SIGNING_CERT_V2* value) const noexcept { ESS_SIGNING_CERT_V2_free(value); }
};

// These are the DER length octets. Lengths below 0x80 take one byte; longer ones take 0x80 plus
// the count of the big-endian bytes that follow. For 300 (0x012C) the result is 0x82 0x01 0x2C.
std::string derLength(std::size_t length)
{
    std::string bytes;
    if (length < 0x80) {
        bytes += static_cast<char>(length);
        return bytes;
    }
    std::string digits;
    for (std::size_t rest = length; rest > 0; rest >>= 8)
        digits.insert(digits.begin(), static_cast<char>(rest & 0xFF));
    bytes += static_cast<char>(0x80 | digits.size());
    return bytes + digits;
}

// The DER of the signed attributes as they are signed: a SET OF (tag 0x31)
// with its elements in DER order.
std::string signedAttributesDer(CMS_SignerInfo* signer)
{
    std::vector<std::string> elements;
    const int count = CMS_signed_get_attr_count(signer);
    for (int i = 0; i < count; ++i) {
        unsigned char* der = nullptr;
        const int length = i2d_X509_ATTRIBUTE(CMS_signed_get_attr(signer, i), &der);
        if (length <= 0)
            ossl::throwLastError("CMS: nie można zakodować podpisanego atrybutu");
        elements.emplace_back(reinterpret_cast<const char*>(der), static_cast<std::size_t>(length));
        OPENSSL_free(der);
    }
    // std::string comparison orders by unsigned char, which is the byte order DER requires for the
    // elements of a SET OF.
    std::sort(elements.begin(), elements.end());
    std::string content;
    for (const auto& element : elements)
        content += element;
    // Tag 0x31 replaces the implicit [0] tag the attributes carry inside SignerInfo, because CMS
    // computes the signature over this SET form.
    return "\x31" + derLength(content.size()) + content;
}

void addSigningCertificateV2(CMS_SignerInfo* signer, X509* certificate)
{
    // The ESS entry identifies the certificate by its SHA-256 hash, with issuer and serial
    // included (last argument 1) and no further certificates.
    std::unique_ptr<ESS_SIGNING_CERT_V2, EssSigningCertV2Deleter> value(
        OSSL_ESS_signing_cert_v2_new_init(EVP_sha256(), certificate, nullptr, 1));
    if (!value)
        ossl::throwLastError("CMS: nie można utworzyć atrybutu signing-certificate-v2");
    unsigned char* der = nullptr;
    const int length = i2d_ESS_SIGNING_CERT_V2(value.get(), &der);
    if (length <= 0)
        ossl::throwLastError("CMS: nie można utworzyć atrybutu signing-certificate-v2");
    const int added = CMS_signed_add1_attr_by_NID(signer, NID_id_smime_aa_signingCertificateV2, V_ASN1_SEQUENCE,
                                                  der, length);
    OPENSSL_free(der);
    if (added != 1)
        ossl::throwLastError("CMS: nie można utworzyć atrybutu signing-certificate-v2");
}

std::string assemble(const Certificate& certificate, KeyAlgorithm algorithm,
                     std::span<const std::uint8_t> documentDigest, const SignatureMaker& makeSignature)
{
    // CMS_PARTIAL leaves the structure open so the signer and attributes can be added.
    // CMS_DETACHED keeps the document bytes out, since only their digest is signed.
    ossl::UniquePtr<CMS_ContentInfo> cms(
        CMS_sign(nullptr, nullptr, nullptr, nullptr, CMS_DETACHED | CMS_PARTIAL | CMS_BINARY));
    if (!cms)
        ossl::throwLastError("CMS: nie można utworzyć struktury SignedData");
    // The public key stands in for the private one: OpenSSL only checks
    // that it matches the certificate, and the value is made by the
    // SigningKey below.
    CMS_SignerInfo* signer = CMS_add1_signer(cms.get(), certificate.X509(), certificate.PublicKey(), EVP_sha256(),
                                             CMS_PARTIAL | CMS_BINARY | CMS_NOSMIMECAP);
    if (!signer)
        ossl::throwLastError("CMS: nie można dodać podpisującego");

    if (CMS_signed_add1_attr_by_NID(signer, NID_pkcs9_contentType, V_ASN1_OBJECT, OBJ_nid2obj(NID_pkcs7_data),
                                    -1) != 1 ||
        CMS_signed_add1_attr_by_NID(signer, NID_pkcs9_messageDigest, V_ASN1_OCTET_STRING, documentDigest.data(),
                                    static_cast<int>(documentDigest.size())) != 1)
        ossl::throwLastError("CMS: nie można zakodować podpisanych atrybutów");
    addSigningCertificateV2(signer, certificate.X509());

    X509_ALGOR* signatureAlgorithm = nullptr;
    CMS_SignerInfo_get0_algs(signer, nullptr, nullptr, nullptr, &signatureAlgorithm);
    // Any algorithm other than Rsa is treated as EC. RSA gets sha256WithRSAEncryption with a NULL
    // parameter; EC gets ecdsa-with-SHA256 with no parameters.
    const bool rsa = algorithm == KeyAlgorithm::Rsa;
    if (!signatureAlgorithm ||
        X509_ALGOR_set0(signatureAlgorithm, OBJ_nid2obj(rsa ? NID_sha256WithRSAEncryption : NID_ecdsa_with_SHA256),
                        rsa ? V_ASN1_NULL : V_ASN1_UNDEF, nullptr) != 1)
        ossl::throwLastError("CMS: nie można ustawić algorytmu podpisu");

    // Every attribute must be added before this point, because anything added later would not be
    // covered by the signature.
    const std::string attributes = signedAttributesDer(signer);
    const auto value = makeSignature(
        std::span(reinterpret_cast<const std::uint8_t*>(attributes.data()), attributes.size()));
    if (ASN1_STRING_set(CMS_SignerInfo_get0_signature(signer), value.data(), static_cast<int>(value.size())) != 1)
        ossl::throwLastError("CMS: nie można wpisać wartości podpisu");

    unsigned char* der = nullptr;
    const int length = i2d_CMS_ContentInfo(cms.get(), &der);
    if (length <= 0)
        ossl::throwLastError("CMS: nie można zakodować komunikatu");
    std::string result(reinterpret_cast<const char*>(der), static_cast<std::size_t>(length));
    OPENSSL_free(der);
    return result;
}

}  // namespace

PadesSignedData::PadesSignedData(Certificate certificate, const SigningKey& key)
    : certificate_(std::move(certificate)), key_(key)
{
    if (certificate_.isNull() || !certificate_.PublicKey())
        throw ArgumentNullError("certificate");
}

std::size_t PadesSignedData::maximumSize() const
{
    // Takes the larger of the key's and the certificate's bit sizes, rounded up to whole bytes:
    // 2048 bits give 256 bytes, and a 521-bit curve gives 66.
    const int bits = std::max(key_.bits(), EVP_PKEY_get_bits(certificate_.PublicKey()));
    const std::size_t bytes = static_cast<std::size_t>(bits + 7) / 8;
    std::size_t signatureSize = bytes;
    if (key_.algorithm() == KeyAlgorithm::Ec) {
        // SEQUENCE of two INTEGERs, each at most one byte longer than the
        // field (a leading zero).
        const std::size_t content = 2 * (2 + bytes + 1) + (bytes + 1 > 127 ? 2 : 0);
        signatureSize = 1 + derLength(content).size() + content;
    }
    // A zero digest has the length of a real SHA-256 digest, so the DER comes out as long as a
    // real signature of signatureSize bytes would make it.
    const std::array<std::uint8_t, SHA256_DIGEST_LENGTH> digest{};
    return assemble(certificate_, key_.algorithm(), digest,
                    [signatureSize](std::span<const std::uint8_t>) {
                        return std::vector<std::uint8_t>(signatureSize, 0xFF);
                    })
        .size();
}

std::string PadesSignedData::sign(std::span<const std::uint8_t> documentDigest) const
{
    // The maker hashes the DER of the signed attributes, not the document; the key then signs that
    // hash.
    return assemble(certificate_, key_.algorithm(), documentDigest, [this](std::span<const std::uint8_t> attributes) {
        std::array<std::uint8_t, SHA256_DIGEST_LENGTH> hash{};
        SHA256(attributes.data(), attributes.size(), hash.data());
        return key_.signDigest(DigestAlgorithm::Sha256, hash);
    });
}

}  // namespace sidrel::pdf
