#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace sidrel::test {

// What the statement of a death test, running in a child process of its
// own, finds wrong. The child ends through finish(): exit code 0 when it
// found nothing, else 1 with the findings on stderr, which the parent's
// assertion shows.
class ChildFindings {
public:
    void expect(bool holds, const std::string& what)
    {
        if (!holds)
            faults_ += what + "\n";
    }

    // `folder` is the child's own temporary folder, which no destructor
    // removes once exit() is called.
    [[noreturn]] void finish(const std::filesystem::path& folder) const
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        std::fputs(faults_.c_str(), stderr);
        std::exit(faults_.empty() ? 0 : 1);
    }

private:
    std::string faults_;
};

}  // namespace sidrel::test
