#pragma once

#include <cstdint>
#include <functional>

namespace sidrel::test {

// While it lives, SQLite's default VFS is one that wraps the VFS that was
// the default before (the unix VFS) and can fail one read of a database
// file as a failing disk does: the unix VFS reports an EIO of a read as
// SQLITE_IOERR_CORRUPTFS, and SQLite takes a failed read of a page after
// the first for damage. Connections opened while it lives read through it;
// they may outlive it.
class FailingSqliteRead {
public:
    FailingSqliteRead();
    ~FailingSqliteRead();
    FailingSqliteRead(const FailingSqliteRead&) = delete;
    FailingSqliteRead& operator=(const FailingSqliteRead&) = delete;

    // Which part of a database file a failing read reads.
    enum class Part {
        Header,     // a field of the header, such as the change counter
        LaterPage,  // a page after the first, which SQLite then calls damaged
    };

    // The next read of `part` of any database file fails; `meanwhile` runs
    // at that read, before it fails, while SQLite holds the locks of its
    // transaction.
    void failNextRead(Part part = Part::LaterPage, std::function<void()> meanwhile = {});
    // Every read of the bytes at `offset` of any database file fails, as
    // a bad sector of a failing disk fails each time it is read, until the
    // object goes.
    void failEveryReadAt(std::int64_t offset);
    // Whether the read asked for has failed.
    bool failed() const;
};

}  // namespace sidrel::test
