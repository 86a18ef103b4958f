/*
 * Opens the private key of a soft-store certificate. open() reads the PEM file into a string that
 * is wiped at scope end and decodes it with OpenSSL. The passphrase callback asks PinPrompt and
 * records the outcome in a PassphraseRequest, and decoding is retried while a passphrase was asked
 * for but was wrong. The key must then match the certificate's public key before it is wrapped in
 * an EvpSigningKey.
 */
#include "crypto/SoftKeySource.h"

#include "base/Error.h"
#include "crypto/DigestSigning.h"
#include "crypto/EvpSigningKey.h"
#include "crypto/PinPrompt.h"
#include "crypto/SecretWipe.h"

#include <openssl/err.h>
#include <openssl/pem.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

namespace sidrel {
namespace {

// What the PEM reader's passphrase callback reports back.
struct PassphraseRequest {
    PinRequest request;
    bool asked = false;
    bool cancelled = false;
    std::exception_ptr failure;
};

// Returning -1 tells OpenSSL that no passphrase is given. The answer is cut to the buffer's size,
// and a negative size gives length 0.
int askPassphrase(char* buffer, int size, int /*writing*/, void* data)
{
    auto& state = *static_cast<PassphraseRequest*>(data);
    // OpenSSL may try another decoder after a refusal; the user said no once.
    if (state.cancelled || state.failure)
        return -1;
    state.asked = true;
    try {
        const std::optional<SecretText> answer = PinPrompt::ask(state.request);
        if (!answer) {
            state.cancelled = true;
            return -1;
        }
        // Copied into OpenSSL's buffer; that copy is OpenSSL's to wipe.
        const std::size_t length = std::min(answer->view().size(), static_cast<std::size_t>(std::max(size, 0)));
        std::memcpy(buffer, answer->c_str(), length);
        return static_cast<int>(length);
    } catch (...) {
        // Nothing may unwind through OpenSSL's C frames.
        state.failure = std::current_exception();
        return -1;
    }
}

std::string quoted(const std::filesystem::path& path)
{
    return "„" + path.string() + "”";
}

std::string readKeyFile(const std::filesystem::path& path)
{
    std::error_code error;
    // The error_code overload does not throw, so a missing path, a path that is not a regular file
    // and a failed check all give the same kBadKeyset error.
    if (!std::filesystem::is_regular_file(path, error))
        throw CryptoError("Nie znaleziono pliku klucza prywatnego " + quoted(path) + ".", CryptoError::kBadKeyset);
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open())
        throw CryptoError("Nie można odczytać pliku klucza prywatnego " + quoted(path) + ".", CryptoError::kBadKeyset);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

SoftKeySource::SoftKeySource(std::filesystem::path keyFile, ossl::UniquePtr<EVP_PKEY> certificateKey)
    : keyFile_(std::move(keyFile)), certificateKey_(std::move(certificateKey))
{
}

std::string SoftKeySource::describe() const
{
    return "plik " + keyFile_.filename().string();
}

std::unique_ptr<SigningKey> SoftKeySource::open() const
{
    std::string text = readKeyFile(keyFile_);
    SecretWipe wipeText(text);

    PassphraseRequest state;
    state.request.kind = PinRequest::Kind::Passphrase;
    state.request.target = keyFile_.filename().string();
    ossl::UniquePtr<EVP_PKEY> key;
    // Each attempt reads a fresh BIO over the same text. asked is reset so the loop can tell a
    // wrong passphrase from a file that holds no key.
    for (int attempt = 0; !key && attempt < kPassphraseAttempts; ++attempt) {
        state.request.retry = attempt > 0;
        state.asked = false;
        const auto bio = ossl::readOnlyBio(text.data(), text.size());
        key.reset(PEM_read_bio_PrivateKey(bio.get(), nullptr, askPassphrase, &state));
        // Drops the decoder's errors from each attempt so they do not reach later error reporting.
        ERR_clear_error();
        if (state.failure)
            std::rethrow_exception(state.failure);
        if (state.cancelled)
            throw PinPrompt::cancelled();
        // A decode that failed without asking for a passphrase would fail the same way again, so
        // the loop ends at once.
        if (!key && !state.asked)
            throw CryptoError("Plik " + quoted(keyFile_) + " nie zawiera czytelnego klucza prywatnego.",
                              CryptoError::kBadKeyset);
    }
    if (!key)
        throw CryptoError("Podano nieprawidłowe hasło do klucza prywatnego " + quoted(keyFile_) + ".",
                          CryptoError::kWrongPin);

    DigestSigning::algorithmOf(key.get());
    // EVP_PKEY_eq gives 1 only for a match; any other result, whether a mismatch or an error,
    // refuses the key.
    if (EVP_PKEY_eq(key.get(), certificateKey_.get()) != 1) {
        ERR_clear_error();
        throw CryptoError("Klucz prywatny z pliku " + quoted(keyFile_) + " nie pasuje do certyfikatu.",
                          CryptoError::kBadKeyset);
    }
    return std::make_unique<EvpSigningKey>(std::move(key));
}

}  // namespace sidrel
