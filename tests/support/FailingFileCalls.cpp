/*
 * Builds FileCalls tables in which one system call is replaced to imitate a device fault, and
 * installs one through FileCalls::Override for the lifetime of a FailingFileCalls. Every call that
 * is not replaced stays as FileCalls::system() gives it. The half-write fault keeps its state in a
 * file-level flag, which is reset each time such a table is built.
 */
#include "support/FailingFileCalls.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace sidrel::test {
namespace {

// Whether the device is full already (NoSpaceHalfway).
bool deviceFull = false;

// The first write of two or more bytes passes half of them to the real write, e.g. 10 bytes → 5.
// Every later write, on any descriptor, fails with ENOSPC, as does a first write under 2 bytes.
ssize_t writeHalfThenFail(int descriptor, const void* data, std::size_t size)
{
    if (deviceFull || size < 2) {
        deviceFull = true;
        errno = ENOSPC;
        return -1;
    }
    deviceFull = true;
    return ::write(descriptor, data, size / 2);
}

int openWithoutUnnamedFiles(const char* path, int flags, mode_t mode)
{
    // O_TMPFILE includes the O_DIRECTORY bit, so the whole mask is compared. This refuses only
    // unnamed-file opens, not plain directory opens.
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return FileCalls::system().open(path, flags, mode);
}

int syncFailing(int error)
{
    errno = error;
    return -1;
}

FileCalls callsFor(FileFault fault)
{
    FileCalls calls = FileCalls::system();
    switch (fault) {
    case FileFault::NoSpaceHalfway:
        deviceFull = false;
        calls.write = writeHalfThenFail;
        break;
    case FileFault::SyncReportsIo:
        calls.fsync = [](int) { return syncFailing(EIO); };
        break;
    case FileFault::SyncReportsQuota:
        calls.fsync = [](int) { return syncFailing(EDQUOT); };
        break;
    case FileFault::CloseReportsIo:
        // The descriptor is really released before EIO is reported, so the caller must not close
        // it again.
        calls.close = [](int descriptor) {
            ::close(descriptor);
            errno = EIO;
            return -1;
        };
        break;
    case FileFault::NoUnnamedFiles:
        calls.open = openWithoutUnnamedFiles;
        break;
    }
    return calls;
}

}  // namespace

const char* faultName(FileFault fault)
{
    switch (fault) {
    case FileFault::NoSpaceHalfway: return "NoSpaceHalfway";
    case FileFault::SyncReportsIo: return "SyncReportsIo";
    case FileFault::SyncReportsQuota: return "SyncReportsQuota";
    case FileFault::CloseReportsIo: return "CloseReportsIo";
    case FileFault::NoUnnamedFiles: return "NoUnnamedFiles";
    }
    // Reached only for a value outside the enumerators.
    return "?";
}

// Google Test finds this by argument-dependent lookup and prints fault parameters by name.
void PrintTo(FileFault fault, std::ostream* out)
{
    *out << faultName(fault);
}

FailingFileCalls::FailingFileCalls(FileFault fault) : override_(callsFor(fault)) {}

}  // namespace sidrel::test
