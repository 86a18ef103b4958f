/*
 * Reads a DER CMS message, checks that it is signed-data, and keeps the decoded message so its
 * certificates can be listed or the first signer's certificate picked out. parse is the only way
 * to build an object, so every instance holds a non-null signed-data message. Both readers take a
 * new certificate stack from the message with CMS_get1_certs and release it on return.
 */
#include "crypto/CmsSignedData.h"

#include "base/Error.h"

#include <openssl/err.h>

#include <algorithm>

namespace sidrel {
namespace {

[[noreturn]] void throwNotSignedData(const std::string& detail)
{
    const std::string queue = ossl::takeErrorText();
    throw CryptoError("Podpis nie zawiera komunikatu CMS typu signed-data: " + detail +
                          (queue.empty() ? std::string() : " (" + queue + ")"),
                      CryptoError::kFailure);
}

}  // namespace

std::optional<CmsSignedData> CmsSignedData::parse(std::string_view der)
{
    // An empty view also passes this test, so both empty input and an all-zero placeholder give no
    // message rather than an error.
    if (std::all_of(der.begin(), der.end(), [](char c) { return c == 0; }))
        return std::nullopt;
    const auto* start = reinterpret_cast<const unsigned char*>(der.data());
    const unsigned char* next = start;
    ossl::UniquePtr<CMS_ContentInfo> message(d2i_CMS_ContentInfo(nullptr, &next, static_cast<long>(der.size())));
    if (!message)
        throwNotSignedData("bajtów nie można zdekodować");
    // d2i advances next past the decoded message; e.g. a 1500-byte message in a 4096-byte buffer
    // gives 1500, and the other 2596 bytes must all be zero.
    const auto consumed = static_cast<std::size_t>(next - start);
    if (!std::all_of(der.begin() + static_cast<std::ptrdiff_t>(consumed), der.end(), [](char c) { return c == 0; }))
        throwNotSignedData("za komunikatem są inne bajty");
    if (OBJ_obj2nid(CMS_get0_type(message.get())) != NID_pkcs7_signed)
        throwNotSignedData("komunikat ma inny typ zawartości");
    return CmsSignedData(std::move(message));
}

std::vector<Certificate> CmsSignedData::Certificates() const
{
    std::vector<Certificate> certificates;
    const ossl::X509Stack stack(CMS_get1_certs(message_.get()));
    if (!stack)
        return certificates;
    for (int i = 0; i < sk_X509_num(stack.get()); ++i)
        certificates.emplace_back(sk_X509_value(stack.get(), i));
    return certificates;
}

std::optional<Certificate> CmsSignedData::FirstSignerCertificate() const
{
    STACK_OF(CMS_SignerInfo)* signers = CMS_get0_SignerInfos(message_.get());
    const ASN1_INTEGER* serial = nullptr;
    for (int i = 0; signers && i < sk_CMS_SignerInfo_num(signers) && !serial; ++i) {
        ASN1_OCTET_STRING* keyId = nullptr;
        X509_NAME* issuer = nullptr;
        ASN1_INTEGER* serialNumber = nullptr;
        if (CMS_SignerInfo_get0_signer_id(sk_CMS_SignerInfo_value(signers, i), &keyId, &issuer, &serialNumber) == 1 &&
            issuer && serialNumber)
            serial = serialNumber;
    }
    // Drops whatever the signer-id lookups queued, so later error text does not pick up stale
    // entries.
    ERR_clear_error();
    if (!serial)
        return std::nullopt;
    const ossl::X509Stack stack(CMS_get1_certs(message_.get()));
    for (int i = 0; stack && i < sk_X509_num(stack.get()); ++i) {
        X509* certificate = sk_X509_value(stack.get(), i);
        if (ASN1_INTEGER_cmp(X509_get0_serialNumber(certificate), serial) == 0)
            return Certificate(certificate);
    }
    return std::nullopt;
}

}  // namespace sidrel
