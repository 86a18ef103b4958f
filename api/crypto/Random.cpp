/*
 * Draws four bytes from OpenSSL's generator and joins them most significant first: the bytes 12 34
 * 56 78 (hex) give 0x12345678.
 */
#include "crypto/Random.h"

#include "crypto/OpenSsl.h"

#include <openssl/rand.h>

#include <array>

namespace sidrel {

std::uint32_t randomUInt32()
{
    std::array<unsigned char, 4> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
        ossl::throwLastError("Generator liczb losowych zawiódł");
    return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
           static_cast<std::uint32_t>(bytes[2]) << 8 | static_cast<std::uint32_t>(bytes[3]);
}

}  // namespace sidrel
