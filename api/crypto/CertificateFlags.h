#pragma once

#include "base/EnumTable.h"
#include "base/FlagsEnum.h"

#include <cstdint>

namespace sidrel {

// How fit a certificate is for signing. 0 means that no flag applies.
enum class CertificateFlags : std::int32_t {
    ForSigning = 1,  // the key usages allow signing documents
    Expired = 2,     // outside the validity period (not yet valid or past its end)
    ExpireSoon = 4,  // still valid, but its validity ends within 7 days
};

template <>
struct IsFlagsEnum<CertificateFlags> : std::true_type {};

template <>
struct EnumTable<CertificateFlags> {
    static constexpr EnumMember<CertificateFlags> members[] = {
        {CertificateFlags::ForSigning, "ForSigning"},
        {CertificateFlags::Expired, "Expired"},
        {CertificateFlags::ExpireSoon, "ExpireSoon"},
    };
};

}  // namespace sidrel
