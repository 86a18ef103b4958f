#pragma once

#include <cstdint>

namespace sidrel {

// A number from OpenSSL's cryptographic generator, all 32 bits random.
// Throws Error when the generator cannot deliver.
std::uint32_t randomUInt32();

}  // namespace sidrel
