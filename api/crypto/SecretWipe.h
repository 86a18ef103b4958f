#pragma once

#include <openssl/crypto.h>

#include <string>

namespace sidrel {

// Wipes a PIN, a passphrase or a key file's text from memory when the
// scope ends, so that no copy of it outlives its use.
class SecretWipe {
public:
    explicit SecretWipe(std::string& secret) noexcept : secret_(secret) {}
    ~SecretWipe() { OPENSSL_cleanse(secret_.data(), secret_.size()); }
    SecretWipe(const SecretWipe&) = delete;
    SecretWipe& operator=(const SecretWipe&) = delete;

private:
    std::string& secret_;
};

}  // namespace sidrel
