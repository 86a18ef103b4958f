#pragma once

#include <string>
#include <vector>

namespace sidrel::test {

struct ProcessResult {
    int exitCode = -1;   // -1 when the program could not run or did not exit normally
    std::string output;  // standard output and standard error, interleaved
};

// Runs a program (arguments[0], searched in PATH unless it holds a slash)
// without a shell and waits for it.
ProcessResult runProcess(const std::vector<std::string>& arguments);

}  // namespace sidrel::test
