#pragma once

#include <functional>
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

// Runs `work(0)` to `work(count - 1)` at once, each in a child process
// forked from this one, and waits for them all. True when every child
// returned from its work; a child whose work fails exits with 1.
bool runForked(int count, const std::function<void(int index)>& work);

}  // namespace sidrel::test
