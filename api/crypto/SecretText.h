#pragma once

#include "base/Visibility.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace sidrel {

// A PIN or a passphrase, UTF-8. Its bytes live inside the object, never on
// the heap, and are wiped when the object ends and when they move on to
// another one, so no copy outlives its use.
class SIDREL_CXX_API SecretText {
public:
    // The longest passphrase OpenSSL takes from a prompt (1023 bytes) and
    // its terminating NUL.
    static constexpr std::size_t kCapacity = 1024;

    SecretText() noexcept = default;
    // Takes `text`, cut to kCapacity - 1 bytes; the caller wipes its own.
    explicit SecretText(std::string_view text) noexcept;
    SecretText(SecretText&& other) noexcept;
    SecretText& operator=(SecretText&& other) noexcept;
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;
    ~SecretText();

    const char* c_str() const noexcept { return bytes_.data(); }
    std::string_view view() const noexcept { return {bytes_.data(), size_}; }

    // For a writer that puts the secret in place: room for kCapacity - 1
    // bytes, then the count it wrote.
    char* buffer() noexcept { return bytes_.data(); }
    void setSize(std::size_t size) noexcept;

private:
    void wipe() noexcept;

    std::array<char, kCapacity> bytes_{};
    std::size_t size_ = 0;
};

}  // namespace sidrel
