/*
 * Decodes the stored DER value of a certificate extension into key-usage bits or
 * extended-key-usage OIDs. Each decoder first checks that the extension has its OID, then requires
 * the decode to consume the whole value; otherwise it returns nothing.
 */
#include "crypto/CertificateExtension.h"

#include "crypto/OpenSsl.h"

namespace sidrel {

std::optional<KeyUsageFlags> CertificateExtension::keyUsage() const
{
    if (oid != kKeyUsageOid)
        return std::nullopt;
    const auto* cursor = reinterpret_cast<const unsigned char*>(value.data());
    const auto* end = cursor + value.size();
    // d2i advances the cursor, and a value with bytes left over is treated as undecodable.
    ossl::UniquePtr<ASN1_STRING> bits(d2i_ASN1_BIT_STRING(nullptr, &cursor, static_cast<long>(value.size())));
    if (!bits || cursor != end)
        return std::nullopt;
    const unsigned char* data = ASN1_STRING_get0_data(bits.get());
    const int length = ASN1_STRING_length(bits.get());
    // The first content byte fills bits 0 to 7 and the second fills bits 8 to 15. The mask 0x80FF
    // keeps the whole first byte and only the top bit of the second, and any further bytes are
    // ignored. For example, A0 80 gives 0x80A0.
    std::uint32_t flags = 0;
    if (length > 0)
        flags |= data[0];
    if (length > 1)
        flags |= static_cast<std::uint32_t>(data[1]) << 8;
    return static_cast<KeyUsageFlags>(flags & 0x80FF);
}

std::optional<std::vector<std::string>> CertificateExtension::extendedKeyUsages() const
{
    if (oid != kExtendedKeyUsageOid)
        return std::nullopt;
    const auto* cursor = reinterpret_cast<const unsigned char*>(value.data());
    const auto* end = cursor + value.size();
    ossl::UniquePtr<EXTENDED_KEY_USAGE> usages(
        d2i_EXTENDED_KEY_USAGE(nullptr, &cursor, static_cast<long>(value.size())));
    if (!usages || cursor != end)
        return std::nullopt;
    std::vector<std::string> purposes;
    for (int i = 0; i < sk_ASN1_OBJECT_num(usages.get()); ++i)
        purposes.push_back(ossl::oidText(sk_ASN1_OBJECT_value(usages.get(), i)));
    return purposes;
}

}  // namespace sidrel
