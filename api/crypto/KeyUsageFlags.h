#pragma once

#include "base/FlagsEnum.h"

#include <cstdint>

namespace sidrel {

// The bits of the X.509 key-usage extension, with the values Windows and
// OpenSSL give them (the first byte of the bit string, then decipherOnly).
enum class KeyUsageFlags : std::uint32_t {
    None = 0,
    EncipherOnly = 0x0001,
    CrlSign = 0x0002,
    KeyCertSign = 0x0004,
    KeyAgreement = 0x0008,
    DataEncipherment = 0x0010,
    KeyEncipherment = 0x0020,
    NonRepudiation = 0x0040,  // contentCommitment
    DigitalSignature = 0x0080,
    DecipherOnly = 0x8000,
};

template <>
struct IsFlagsEnum<KeyUsageFlags> : std::true_type {};

}  // namespace sidrel
