/*
 * Converts a DER ECDSA signature into the fixed-width r followed by s form, using the key's field
 * size for the width of each half.
 */
#include "crypto/EcdsaSignature.h"

#include "base/Error.h"
#include "crypto/OpenSsl.h"

#include <openssl/ecdsa.h>

#include <memory>

namespace sidrel {
namespace {

struct EcdsaSigDeleter {
    void operator()(ECDSA_SIG* signature) const noexcept { ECDSA_SIG_free(signature); }
};

[[noreturn]] void fail(const std::string& what)
{
    const std::string detail = ossl::takeErrorText();
    throw CryptoError(detail.empty() ? what : what + " (" + detail + ")", CryptoError::kFailure);
}

}  // namespace

std::vector<std::uint8_t> ecdsaRawSignature(std::span<const std::uint8_t> der, int fieldBits)
{
    if (fieldBits <= 0)
        fail("Klucz nie podaje rozmiaru ciała.");
    const unsigned char* cursor = der.data();
    std::unique_ptr<ECDSA_SIG, EcdsaSigDeleter> signature(
        d2i_ECDSA_SIG(nullptr, &cursor, static_cast<long>(der.size())));
    // Trailing bytes after the SEQUENCE are rejected as well as undecodable input.
    if (!signature || cursor != der.data() + der.size())
        fail("Klucz nie zwrócił podpisu ECDSA w kodowaniu DER.");

    // Rounds bits up to bytes: a 521-bit field gives 66, so the result is 132 bytes; a 256-bit
    // field gives 32 and 64.
    const int size = (fieldBits + 7) / 8;
    std::vector<std::uint8_t> raw(2 * static_cast<std::size_t>(size));
    // BN_bn2binpad left-pads with zeros and returns -1 when the number needs more than size bytes.
    if (BN_bn2binpad(ECDSA_SIG_get0_r(signature.get()), raw.data(), size) != size ||
        BN_bn2binpad(ECDSA_SIG_get0_s(signature.get()), raw.data() + size, size) != size)
        fail("Podpis ECDSA nie mieści się w rozmiarze ciała klucza.");
    return raw;
}

}  // namespace sidrel
