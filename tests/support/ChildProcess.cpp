/*
 * Wraps POSIX process control for tests. runProcess spawns a program with posix_spawnp and
 * collects its merged output through a pipe. runForked forks one child per index and checks their
 * exit codes. KillableChild forks one child that reports readiness over a pipe and then waits to
 * be killed. Each waitpid and blocking call is retried on EINTR, so an incoming signal does not
 * lose a child's status.
 */
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

// Passes this process's environment unchanged to spawned programs.
extern char** environ;

namespace sidrel::test {

ProcessResult runProcess(const std::vector<std::string>& arguments)
{
    ProcessResult result;
    // An empty argument list runs nothing and returns exitCode -1 with no output.
    if (arguments.empty())
        return result;
    std::array<int, 2> pipeEnds{};
    if (pipe(pipeEnds.data()) != 0)
        return result;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, the read end is closed and the write end becomes both stdout and stderr. The
    // original write descriptor is then closed, leaving descriptors 1 and 2 as the child's only
    // handles on the pipe.
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);

    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must be closed before reading; otherwise read would never see end of
    // file.
    close(pipeEnds[1]);
    if (spawned == 0) {
        std::array<char, 4096> buffer{};
        for (;;) {
            // Reads until end of file, retrying only on EINTR. Any other error stops collection
            // and keeps what was read so far.
            const ssize_t count = read(pipeEnds[0], buffer.data(), buffer.size());
            if (count > 0)
                result.output.append(buffer.data(), static_cast<std::size_t>(count));
            else if (count == 0 || errno != EINTR)
                break;
        }
    }
    close(pipeEnds[0]);
    if (spawned != 0)
        return result;

    int status = 0;
    // A child ended by a signal leaves exitCode at -1.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    return result;
}

bool runForked(int count, const std::function<void(int index)>& work)
{
    std::vector<pid_t> children;
    // A failed fork is skipped, not retried; the size check below then makes the result false.
    for (int index = 0; index < count; ++index) {
        const pid_t child = fork();
        if (child == 0) {
            int status = 0;
            try {
                work(index);
            } catch (...) {
                status = 1;
            }
            // _exit skips the stdio flushing, atexit handlers and static destructors the child
            // inherited, so these run only in the parent.
            _exit(status);
        }
        if (child > 0)
            children.push_back(child);
    }
    // Every child that was started is still reaped, even when a fork failed.
    bool succeeded = static_cast<int>(children.size()) == count;
    for (const pid_t child : children) {
        int status = -1;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        succeeded = succeeded && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return succeeded;
}

KillableChild::KillableChild(const Work& work)
{
    std::array<int, 2> pipeEnds{};
    // If pipe2 fails, pid_ stays -1, and waitUntilReady and killWith then return false. O_CLOEXEC
    // keeps both ends out of any program the child might exec.
    if (pipe2(pipeEnds.data(), O_CLOEXEC) != 0)
        return;
    pid_ = fork();
    if (pid_ == 0) {
        close(pipeEnds[0]);
        try {
            // ready writes one byte and then sleeps in pause forever, so after that the child ends
            // only by a signal.
            work([&] {
                const char mark = 'r';
                while (write(pipeEnds[1], &mark, 1) < 0 && errno == EINTR) {
                }
                for (;;)
                    pause();
            });
        } catch (...) {
        }
        // Work that returns or throws without calling ready exits with 1. This closes the write
        // end, so the parent's poll wakes and its read returns 0, giving false.
        _exit(1);
    }
    close(pipeEnds[1]);
    readyPipe_ = pipeEnds[0];
}

KillableChild::~KillableChild()
{
    // Does nothing if the child was already reaped.
    killWith(SIGKILL);
    if (readyPipe_ >= 0)
        close(readyPipe_);
}

bool KillableChild::waitUntilReady()
{
    if (pid_ <= 0)
        return false;
    pollfd ready{readyPipe_, POLLIN, 0};
    int polled = 0;
    // A 60-second timeout gives polled == 0, so the result is false.
    while ((polled = poll(&ready, 1, 60'000)) < 0 && errno == EINTR) {
    }
    char mark = 0;
    return polled == 1 && read(readyPipe_, &mark, 1) == 1;
}

bool KillableChild::killWith(int signal)
{
    if (pid_ <= 0)
        return false;
    kill(pid_, signal);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // Cleared after the wait, so a second killWith or the destructor does nothing.
    pid_ = -1;
    // False when the child had already exited normally before the signal arrived.
    return WIFSIGNALED(status) && WTERMSIG(status) == signal;
}

}  // namespace sidrel::test
