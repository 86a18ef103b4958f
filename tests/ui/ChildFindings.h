#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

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

    // The child's temporary folders go at exit (see TempDir).
    [[noreturn]] void finish() const
    {
        std::fputs(faults_.c_str(), stderr);
        std::exit(faults_.empty() ? 0 : 1);
    }

private:
    std::string faults_;
};

}  // namespace sidrel::test
