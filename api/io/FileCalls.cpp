/*
 * Keeps one process-wide pointer to the file calls in force, starting at the system's own. Each
 * Override points it at its own copy and puts back the previous pointer when destroyed.
 */
#include "io/FileCalls.h"

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace sidrel {
namespace {

// ::open takes variadic arguments, so this fixed three-argument wrapper is what fits the open
// pointer.
int openFile(const char* path, int flags, mode_t mode)
{
    return ::open(path, flags, mode);
}

constexpr FileCalls kSystem{openFile, ::write, ::fsync, ::close, ::rename};

constinit std::atomic<const FileCalls*> inForce{&kSystem};

}  // namespace

FileCalls FileCalls::system() noexcept
{
    return kSystem;
}

const FileCalls& FileCalls::current() noexcept
{
    return *inForce.load();
}

FileCalls::Override::Override(const FileCalls& calls) : previous_(inForce.load()), calls_(calls)
{
    inForce.store(&calls_);
}

FileCalls::Override::~Override()
{
    inForce.store(previous_);
}

}  // namespace sidrel
