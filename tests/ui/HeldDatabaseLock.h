#pragma once

#include <sys/types.h>

#include <filesystem>

namespace sidrel::test {

// Another process holding the exclusive lock of an SQLite database, as a
// second host program in the middle of a long write does. The constructor
// returns once the lock is held; the destructor lets it go and waits for
// the process to end.
class HeldDatabaseLock {
public:
    explicit HeldDatabaseLock(const std::filesystem::path& database);
    ~HeldDatabaseLock();
    HeldDatabaseLock(const HeldDatabaseLock&) = delete;
    HeldDatabaseLock& operator=(const HeldDatabaseLock&) = delete;

private:
    void letGo() noexcept;

    pid_t holder_ = -1;
    int release_ = -1;
};

}  // namespace sidrel::test
