#pragma once

#include <sqlite3.h>

#include <optional>

namespace sidrel::ui::sqlite {

// The fields of the 100-byte header of an SQLite database file that tell
// whether this SQLite may read and write it.
struct Header {
    bool sqlite = false;  // starts with "SQLite format 3\0"
    int writeVersion = 0;
    int readVersion = 0;
    int schemaFormat = 0;

    // Written by a newer SQLite in a way this one cannot read at all.
    bool unreadable() const noexcept;
    // Written by a newer SQLite in a way this one may only read.
    bool unwritable() const noexcept;

    // The header of the main file of `connection`, read through SQLite's
    // own handle of it: a descriptor opened and closed here would drop the
    // locks SQLite holds on the file. None for a file shorter than a header
    // (SQLite takes an empty file for an empty database) or one that
    // cannot be read.
    static std::optional<Header> of(sqlite3* connection);
};

}  // namespace sidrel::ui::sqlite
