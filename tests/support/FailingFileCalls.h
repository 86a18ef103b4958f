#pragma once

#include "io/FileCalls.h"

#include <ostream>

namespace sidrel::test {

// How a device fails a file written through FileStream, or what its file
// system lacks.
enum class FileFault {
    // A write stores half of what it was given; the next one finds the
    // device full (ENOSPC).
    NoSpaceHalfway,
    // Every write goes through, but syncing reports an error found late:
    SyncReportsIo,     // EIO, a failing disk
    SyncReportsQuota,  // EDQUOT, a network file system over quota
    // The descriptor is released, and close() reports EIO.
    CloseReportsIo,
    // The file system cannot make unnamed files (O_TMPFILE), as vfat and
    // many network file systems cannot: EOPNOTSUPP.
    NoUnnamedFiles,
};

// "NoSpaceHalfway", "SyncReportsIo", ...
const char* faultName(FileFault fault);
void PrintTo(FileFault fault, std::ostream* out);

// While it lives, every FileStream of the process meets `fault`; one at a
// time.
class FailingFileCalls {
public:
    explicit FailingFileCalls(FileFault fault);

private:
    FileCalls::Override override_;
};

}  // namespace sidrel::test
