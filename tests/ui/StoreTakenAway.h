#pragma once

#include <filesystem>
#include <ostream>

namespace sidrel::test {

// Ways another program takes a settings store away from under a process
// that holds it open: the store's path then names another file, or none,
// or the file is left without the store.
struct StoreTakenAway {
    const char* name;
    void (*takeAway)(const std::filesystem::path& store);

    friend std::ostream& operator<<(std::ostream& out, const StoreTakenAway& t) { return out << t.name; }
};

// Renamed aside, as a process that found it damaged keeps it.
void moveStoreAside(const std::filesystem::path& store);
// Deleted by the user.
void deleteStore(const std::filesystem::path& store);
// Replaced by a fresh store made beside it and renamed over it.
void replaceStore(const std::filesystem::path& store);
// Cut to nothing in place, which SQLite takes for an empty database.
void emptyStore(const std::filesystem::path& store);

inline constexpr StoreTakenAway kStoresTakenAway[] = {
    {"MovedAside", moveStoreAside},
    {"Deleted", deleteStore},
    {"Replaced", replaceStore},
    {"Emptied", emptyStore},
};

}  // namespace sidrel::test
