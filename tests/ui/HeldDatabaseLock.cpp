/*
 * Implements HeldDatabaseLock with a forked child that opens the database, begins an exclusive
 * transaction and holds it until told to go. Two pipes link the processes: the child writes one
 * kHeld byte on ready once it holds the lock. It then reads release until end of file, which the
 * parent causes by closing its end in letGo before reaping the child.
 */
#include "HeldDatabaseLock.h"

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <stdexcept>

namespace sidrel::test {
namespace {

constexpr char kHeld = 'L';

// The holder's whole life: lock, tell, wait for the end of `release`.
[[noreturn]] void holdLock(const std::filesystem::path& database, int ready, int release)
{
    sqlite3* connection = nullptr;
    if (sqlite3_open_v2(database.c_str(), &connection, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_busy_timeout(connection, 10'000) != SQLITE_OK ||
        sqlite3_exec(connection, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
        _exit(1);
    while (write(ready, &kHeld, 1) < 0 && errno == EINTR) {
    }
    char ignored = 0;
    // read returns 0 once every write end is closed, by letGo or by the parent's exit, so the
    // child also ends if the test process dies.
    while (read(release, &ignored, 1) != 0 && errno == EINTR) {
    }
    _exit(0);
}

}  // namespace

HeldDatabaseLock::HeldDatabaseLock(const std::filesystem::path& database)
{
    std::array<int, 2> ready{};
    std::array<int, 2> release{};
    if (pipe(ready.data()) != 0)
        throw std::runtime_error("pipe failed");
    if (pipe(release.data()) != 0) {
        close(ready[0]);
        close(ready[1]);
        throw std::runtime_error("pipe failed");
    }
    holder_ = fork();
    if (holder_ == 0) {
        close(ready[0]);
        close(release[1]);
        holdLock(database, ready[1], release[0]);
    }
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char answer = 0;
    ssize_t count = 0;
    while ((count = read(ready[0], &answer, 1)) < 0 && errno == EINTR) {
    }
    close(ready[0]);
    // A failed fork, a child that exited before writing (read gives 0) or an unexpected byte all
    // throw, after letGo has closed release and reaped any child.
    if (holder_ < 0 || count != 1 || answer != kHeld) {
        letGo();
        throw std::runtime_error("the second process could not lock " + database.string());
    }
}

HeldDatabaseLock::~HeldDatabaseLock()
{
    letGo();
}

void HeldDatabaseLock::letGo() noexcept
{
    if (release_ >= 0)
        close(release_);
    release_ = -1;
    if (holder_ > 0) {
        int status = 0;
        while (waitpid(holder_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    holder_ = -1;
}

}  // namespace sidrel::test
