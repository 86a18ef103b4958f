#pragma once

#include <string>

namespace sidrel::test {

// Switches the process's C locale (setlocale, all categories) while it
// lives, as a host that follows its user's locale does, and puts back what
// was there before. Throws when the locale is not installed.
class ScopedCLocale {
public:
    explicit ScopedCLocale(const char* name);
    ~ScopedCLocale();
    ScopedCLocale(const ScopedCLocale&) = delete;
    ScopedCLocale& operator=(const ScopedCLocale&) = delete;

private:
    std::string previous_;
};

}  // namespace sidrel::test
