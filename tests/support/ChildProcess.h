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

// A child process forked from this one to be stopped in the middle of its
// work, as a crash or a kill stops a host. The child runs `work`, which
// calls `ready` once it has come to where the test stops it; `ready` tells
// the parent and never returns. Destruction kills what still runs.
class KillableChild {
public:
    using Work = std::function<void(const std::function<void()>& ready)>;

    explicit KillableChild(const Work& work);
    ~KillableChild();
    KillableChild(const KillableChild&) = delete;
    KillableChild& operator=(const KillableChild&) = delete;

    // Waits until the child is ready; false when it ended or failed first,
    // or was not ready within a minute (a child stuck for good).
    bool waitUntilReady();
    // Sends `signal` and waits for the child's end; true when the signal
    // ended it.
    bool killWith(int signal);

private:
    int pid_ = -1;
    int readyPipe_ = -1;
};

}  // namespace sidrel::test
