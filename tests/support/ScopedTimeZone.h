#pragma once

#include <optional>
#include <string>

namespace sidrel::test {

// Sets the process time zone (TZ) while it lives and restores the one
// before. Accepts zone names and POSIX rules such as
// "CET-1CEST,M3.5.0,M10.5.0/3".
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const std::string& zone);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> previous_;
};

// Poland's rules: CET, and CEST from the last Sunday of March to the last
// Sunday of October.
inline constexpr const char* kPolishTimeZone = "CET-1CEST,M3.5.0,M10.5.0/3";

}  // namespace sidrel::test
