#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace sidrel {

// The ECDSA signature value of XML-DSig (RFC 4050, XML-DSig 1.1): r and s,
// each as an unsigned big-endian number padded to the byte length of the
// curve's field, one after the other. `der` is the DER SEQUENCE of r and s
// that a key provider gives. Throws CryptoError when `der` is no such
// sequence or a number does not fit the field.
std::vector<std::uint8_t> ecdsaRawSignature(std::span<const std::uint8_t> der, int fieldBits);

}  // namespace sidrel
