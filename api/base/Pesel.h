#pragma once

#include "base/DateTime.h"
#include "base/Visibility.h"

#include <optional>
#include <string>
#include <string_view>

namespace sidrel {

// A Polish personal identification number read from any text, without
// failing. Blanks and hyphens between the digits are allowed.
class SIDREL_CXX_API PESEL {
public:
    explicit PESEL(std::string_view text);

    // Eleven digits with a real date of birth and the right check digit.
    bool Valid() const noexcept { return valid_; }
    // The text without blanks and hyphens (the eleven digits when valid).
    const std::string& BasePlain() const noexcept { return plain_; }
    // The date of birth (Unspecified kind, midnight) whenever the plain form
    // is eleven digits whose first six encode a real date, the century taken
    // from the month: +80 for the 1800s, +0 for the 1900s, +20, +40 and +60
    // for the 2000s, 2100s and 2200s. It does not depend on the check digit.
    const std::optional<DateTime>& DateOfBirth() const noexcept { return dateOfBirth_; }

private:
    std::string plain_;
    std::optional<DateTime> dateOfBirth_;
    bool valid_ = false;
};

}  // namespace sidrel
