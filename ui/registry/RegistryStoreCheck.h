#pragma once

#include <filesystem>
#include <string>

namespace sidrel::ui {

// A second look at a store file in which SQLite met damage, through a
// connection of its own, before anything is done with the file. SQLite
// reports a failed read of a page (a failing disk's EIO) as damage too,
// and a file of a newer SQLite as no database or a malformed one: only
// damage that the second look confirms is damage.
struct RegistryStoreCheck {
    enum class Verdict {
        Intact,     // the file checks out: what failed was not the file
        Damaged,
        Newer,      // written by a newer SQLite with what this one cannot read
        Unchecked,  // the look itself failed (locked, a read error, gone)
    };

    Verdict verdict;
    // Why the look failed, in Polish sentences; empty unless Unchecked.
    std::string reason;

    static RegistryStoreCheck of(const std::filesystem::path& file);
};

}  // namespace sidrel::ui
