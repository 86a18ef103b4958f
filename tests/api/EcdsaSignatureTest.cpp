#include "crypto/EcdsaSignature.h"

#include "base/Error.h"

#include <gtest/gtest.h>

namespace sidrel {
namespace {

std::vector<std::uint8_t> bytes(std::initializer_list<int> values)
{
    std::vector<std::uint8_t> result;
    for (const int value : values)
        result.push_back(static_cast<std::uint8_t>(value));
    return result;
}

// r and s come padded to the field's byte length, whatever their DER length.
TEST(EcdsaSignatureTest, NumbersArePaddedToTheFieldSize)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> der;
        int fieldBits;
        std::vector<std::uint8_t> raw;
    };
    const std::vector<Case> cases = {
        // r with the 00 byte that keeps it positive, s short.
        {"sign byte dropped, short s padded", bytes({0x30, 0x08, 0x02, 0x03, 0x00, 0x81, 0x02, 0x02, 0x01, 0x05}), 16,
         bytes({0x81, 0x02, 0x00, 0x05})},
        // A field of 521 bits takes 66 bytes per number.
        {"odd field size", bytes({0x30, 0x06, 0x02, 0x01, 0x07, 0x02, 0x01, 0x09}), 521, [] {
             std::vector<std::uint8_t> raw(132);
             raw[65] = 0x07;
             raw[131] = 0x09;
             return raw;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ecdsaRawSignature(c.der, c.fieldBits), c.raw);
    }
}

TEST(EcdsaSignatureTest, WhatIsNoSignatureOfTheFieldIsRefused)
{
    // r needs three bytes in a two-byte field.
    EXPECT_THROW(ecdsaRawSignature(bytes({0x30, 0x08, 0x02, 0x03, 0x01, 0x02, 0x03, 0x02, 0x01, 0x05}), 16),
                 CryptoError);
    // A raw r||s, or DER followed by anything.
    EXPECT_THROW(ecdsaRawSignature(bytes({0x01, 0x02, 0x03, 0x04}), 16), CryptoError);
    EXPECT_THROW(ecdsaRawSignature(bytes({0x30, 0x06, 0x02, 0x01, 0x07, 0x02, 0x01, 0x09, 0x00}), 16), CryptoError);
    EXPECT_THROW(ecdsaRawSignature({}, 256), CryptoError);
}

}  // namespace
}  // namespace sidrel
