/*
 * Keeps a secret in a fixed array inside the object; setSize() terminates it, and the whole array
 * is wiped on move and on destruction.
 */
#include "crypto/SecretText.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>

namespace sidrel {

SecretText::SecretText(std::string_view text) noexcept
{
    setSize(text.size());
    std::memcpy(bytes_.data(), text.data(), size_);
}

SecretText::SecretText(SecretText&& other) noexcept
{
    *this = std::move(other);
}

SecretText& SecretText::operator=(SecretText&& other) noexcept
{
    // Without this check, a self-move would wipe the text before copying it.
    if (this != &other) {
        wipe();
        std::memcpy(bytes_.data(), other.bytes_.data(), other.size_);
        setSize(other.size_);
        other.wipe();
    }
    return *this;
}

SecretText::~SecretText()
{
    wipe();
}

void SecretText::setSize(std::size_t size) noexcept
{
    // Longer input is cut: a size of 2000 becomes 1023, with the NUL at index 1023.
    size_ = std::min(size, kCapacity - 1);
    bytes_[size_] = '\0';
}

void SecretText::wipe() noexcept
{
    // OPENSSL_cleanse, unlike memset, is never dropped as a dead store.
    OPENSSL_cleanse(bytes_.data(), bytes_.size());
    size_ = 0;
}

}  // namespace sidrel
