#pragma once

#include "base/Visibility.h"

#include <optional>
#include <string>
#include <string_view>

namespace sidrel {

// A Polish tax identification number read from any text, without failing.
// The text may begin with the country prefix "PL" (any letter case) and may
// have blanks and hyphens between the digits (123-456-78-90, 123-45-67-890,
// PL 1234567890).
class SIDREL_CXX_API NIP {
public:
    explicit NIP(std::string_view text);

    // Ten digits whose weighted sum modulo 11 equals the last digit.
    bool Valid() const noexcept { return valid_; }
    // The text without the prefix, blanks and hyphens (the ten digits when
    // valid).
    const std::string& BasePlain() const noexcept { return plain_; }
    // "PL" when the text carries the prefix, and also for a valid number
    // without it, since every NIP is Polish; absent otherwise. So a valid
    // NIP always reports "PL", as a PESEL does.
    const std::optional<std::string>& CountryCode() const noexcept { return countryCode_; }

private:
    std::string plain_;
    std::optional<std::string> countryCode_;
    bool valid_ = false;
};

}  // namespace sidrel
