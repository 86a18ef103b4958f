/*
 * Implements a test VFS that wraps the default SQLite VFS and fails chosen reads of main database
 * files with SQLITE_IOERR_CORRUPTFS. shimOpen puts a ShimFile header in front of the wrapped VFS's
 * own file in one allocation, and every method but xRead forwards through wrappedOf to the wrapped
 * file. Namespace-level atomics link the object to the reads: failNextRead arms a one-shot failure
 * of a Part, failEveryReadAt sets a lasting bad offset, and failed reports whether either fired.
 * The constructor makes the shim the default; the destructor disarms and unregisters it.
 */
#include "FailingSqliteRead.h"

#include <sqlite3.h>

#include <atomic>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <utility>

namespace sidrel::test {
namespace {

// Reads at or past this offset are of a page after the first: pages are
// 512 bytes at least, and the first page is read whole from offset 0 or
// in fields of its 100-byte header.
constexpr sqlite3_int64 kPastTheFirstPage = 512;
constexpr sqlite3_int64 kHeaderSize = 100;

// The part a read of `offset` reads, if either.
std::optional<FailingSqliteRead::Part> partAt(sqlite3_int64 offset)
{
    // Example: offset 1024 gives LaterPage and offset 24, a header field, gives Header. Offset 0
    // (the whole first page) and offsets 100 to 511 give no part, so failNextRead never fails
    // them.
    if (offset >= kPastTheFirstPage)
        return FailingSqliteRead::Part::LaterPage;
    if (offset > 0 && offset < kHeaderSize)
        return FailingSqliteRead::Part::Header;
    return std::nullopt;
}

std::atomic<bool> armed{false};
std::atomic<FailingSqliteRead::Part> armedPart{FailingSqliteRead::Part::LaterPage};
std::atomic<bool> fired{false};
std::atomic<sqlite3_int64> badOffset{-1};
std::function<void()> atTheFailingRead;
sqlite3_vfs* wrapped = nullptr;

// A file of the shim: the wrapped VFS's own file follows it in the same
// allocation, aligned as SQLite aligns its files.
struct ShimFile {
    sqlite3_file base;
    bool database;
};

// Rounds sizeof(ShimFile) up to a multiple of max_align_t's alignment; with a 16-byte ShimFile and
// 16-byte alignment the wrapped file starts at 16, while a 17-byte one would push it to 32.
constexpr std::size_t kWrappedOffset = (sizeof(ShimFile) + alignof(std::max_align_t) - 1) /
                                       alignof(std::max_align_t) * alignof(std::max_align_t);

sqlite3_file* wrappedOf(sqlite3_file* file)
{
    return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kWrappedOffset);
}

int shimClose(sqlite3_file* file)
{
    return wrappedOf(file)->pMethods->xClose(wrappedOf(file));
}

int shimRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset)
{
    // armed.exchange(false) is evaluated last, so reads of another part or of non-database files
    // leave the failure armed, and exactly one read takes it. The callback is moved out before it
    // runs, so any read it causes cannot run it again.
    if (reinterpret_cast<ShimFile*>(file)->database && partAt(offset) == armedPart && armed.exchange(false)) {
        if (const std::function<void()> meanwhile = std::exchange(atTheFailingRead, {}))
            meanwhile();
        fired = true;
        return SQLITE_IOERR_CORRUPTFS;
    }
    // A read covers offset to offset + amount - 1: with badOffset 4100, a 4096-byte read at 4096
    // fails while one at 8192 passes. The disarmed value -1 matches no read, since offsets are not
    // negative.
    if (const sqlite3_int64 bad = badOffset;
        reinterpret_cast<ShimFile*>(file)->database && bad >= offset && bad < offset + amount) {
        fired = true;
        return SQLITE_IOERR_CORRUPTFS;
    }
    return wrappedOf(file)->pMethods->xRead(wrappedOf(file), buffer, amount, offset);
}

int shimWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset)
{
    return wrappedOf(file)->pMethods->xWrite(wrappedOf(file), buffer, amount, offset);
}

int shimTruncate(sqlite3_file* file, sqlite3_int64 size)
{
    return wrappedOf(file)->pMethods->xTruncate(wrappedOf(file), size);
}

int shimSync(sqlite3_file* file, int flags)
{
    return wrappedOf(file)->pMethods->xSync(wrappedOf(file), flags);
}

int shimFileSize(sqlite3_file* file, sqlite3_int64* size)
{
    return wrappedOf(file)->pMethods->xFileSize(wrappedOf(file), size);
}

int shimLock(sqlite3_file* file, int level)
{
    return wrappedOf(file)->pMethods->xLock(wrappedOf(file), level);
}

int shimUnlock(sqlite3_file* file, int level)
{
    return wrappedOf(file)->pMethods->xUnlock(wrappedOf(file), level);
}

int shimCheckReservedLock(sqlite3_file* file, int* reserved)
{
    return wrappedOf(file)->pMethods->xCheckReservedLock(wrappedOf(file), reserved);
}

int shimFileControl(sqlite3_file* file, int operation, void* argument)
{
    return wrappedOf(file)->pMethods->xFileControl(wrappedOf(file), operation, argument);
}

int shimSectorSize(sqlite3_file* file)
{
    return wrappedOf(file)->pMethods->xSectorSize(wrappedOf(file));
}

int shimDeviceCharacteristics(sqlite3_file* file)
{
    return wrappedOf(file)->pMethods->xDeviceCharacteristics(wrappedOf(file));
}

int shimShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** mapped)
{
    return wrappedOf(file)->pMethods->xShmMap(wrappedOf(file), region, size, extend, mapped);
}

int shimShmLock(sqlite3_file* file, int offset, int count, int flags)
{
    return wrappedOf(file)->pMethods->xShmLock(wrappedOf(file), offset, count, flags);
}

void shimShmBarrier(sqlite3_file* file)
{
    wrappedOf(file)->pMethods->xShmBarrier(wrappedOf(file));
}

int shimShmUnmap(sqlite3_file* file, int deleteFlag)
{
    return wrappedOf(file)->pMethods->xShmUnmap(wrappedOf(file), deleteFlag);
}

// Version 2: no memory-mapped reads, which would pass by xRead.
const sqlite3_io_methods kShimMethods = {
    .iVersion = 2,
    .xClose = shimClose,
    .xRead = shimRead,
    .xWrite = shimWrite,
    .xTruncate = shimTruncate,
    .xSync = shimSync,
    .xFileSize = shimFileSize,
    .xLock = shimLock,
    .xUnlock = shimUnlock,
    .xCheckReservedLock = shimCheckReservedLock,
    .xFileControl = shimFileControl,
    .xSectorSize = shimSectorSize,
    .xDeviceCharacteristics = shimDeviceCharacteristics,
    .xShmMap = shimShmMap,
    .xShmLock = shimShmLock,
    .xShmBarrier = shimShmBarrier,
    .xShmUnmap = shimShmUnmap,
    .xFetch = nullptr,
    .xUnfetch = nullptr,
};

int shimOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    auto* shim = reinterpret_cast<ShimFile*>(file);
    // pMethods starts null so that, when the wrapped open leaves its file without methods, the
    // shim file has none either and shimClose is never called on a file the wrapped VFS did not
    // open.
    shim->base.pMethods = nullptr;
    // Only main database files are marked; journal and WAL reads pass through unchanged.
    shim->database = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    const int result = wrapped->xOpen(wrapped, name, wrappedOf(file), flags, outFlags);
    // SQLite closes a file whose methods are set, even after a failed open.
    if (wrappedOf(file)->pMethods)
        shim->base.pMethods = &kShimMethods;
    return result;
}

// Kept for the life of the program: a connection holds its VFS.
sqlite3_vfs& shimVfs()
{
    // Copying the wrapped VFS keeps all its other entry points; szOsFile grows by kWrappedOffset
    // so SQLite allocates room for the shim header and the wrapped file together.
    static sqlite3_vfs vfs = [] {
        sqlite3_vfs made = *wrapped;
        made.pNext = nullptr;
        made.zName = "sidrel-test-failing-read";
        made.szOsFile = static_cast<int>(kWrappedOffset) + wrapped->szOsFile;
        made.xOpen = shimOpen;
        return made;
    }();
    return vfs;
}

}  // namespace

FailingSqliteRead::FailingSqliteRead()
{
    // sqlite3_vfs_find(nullptr) gives the current default. A second object while the shim is
    // already the default is refused. Because wrapped is set only once, a later object must find
    // the same VFS the first one wrapped.
    sqlite3_vfs* current = sqlite3_vfs_find(nullptr);
    if (!current || (wrapped && current == &shimVfs()))
        throw std::logic_error("the failing read VFS needs the unix VFS as the default");
    if (!wrapped)
        wrapped = current;
    if (current != wrapped || sqlite3_vfs_register(&shimVfs(), 1) != SQLITE_OK)
        throw std::logic_error("the failing read VFS cannot become the default");
    armed = false;
    fired = false;
    badOffset = -1;
}

FailingSqliteRead::~FailingSqliteRead()
{
    armed = false;
    badOffset = -1;
    atTheFailingRead = {};
    // Only unregisters: connections still open keep reading through the static shim VFS, which,
    // with the flags cleared above, fails nothing.
    sqlite3_vfs_unregister(&shimVfs());
}

void FailingSqliteRead::failNextRead(Part part, std::function<void()> meanwhile)
{
    atTheFailingRead = std::move(meanwhile);
    armedPart = part;
    fired = false;
    armed = true;
}

void FailingSqliteRead::failEveryReadAt(std::int64_t offset)
{
    fired = false;
    badOffset = offset;
}

bool FailingSqliteRead::failed() const
{
    return fired;
}

}  // namespace sidrel::test
