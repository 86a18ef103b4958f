#pragma once

#include <optional>
#include <string>

namespace sidrel::test {

// Sets (or, given no value, removes) an environment variable for the
// lifetime of the object and then restores what was there before.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, const std::optional<std::string>& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

}  // namespace sidrel::test
