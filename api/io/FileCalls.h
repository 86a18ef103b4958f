#pragma once

#include "base/Visibility.h"

#include <cstddef>
#include <sys/types.h>

namespace sidrel {

// The system calls by which an output file is created and put in place and
// FileStream writes, syncs and closes a file. Tests put failing ones in
// place with an Override, to show what a full disk, a device that reports
// its write errors late, a file system without unnamed files or a file
// that cannot be replaced does to an output; otherwise the system's own
// are in force.
struct SIDREL_CXX_API FileCalls {
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*write)(int descriptor, const void* data, std::size_t size);
    int (*fsync)(int descriptor);
    int (*close)(int descriptor);
    int (*rename)(const char* from, const char* to);

    // The calls in force.
    static const FileCalls& current() noexcept;
    static FileCalls system() noexcept;

    class Override;
};

// While it lives, `calls` are in force. Overrides nest; each restores what
// was in force before it.
class SIDREL_CXX_API FileCalls::Override {
public:
    explicit Override(const FileCalls& calls);
    ~Override();
    Override(const Override&) = delete;
    Override& operator=(const Override&) = delete;

private:
    const FileCalls* previous_;
    FileCalls calls_;
};

}  // namespace sidrel
