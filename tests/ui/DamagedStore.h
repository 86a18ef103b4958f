#pragma once

#include <filesystem>
#include <ostream>

namespace sidrel::test {

// Ways an SQLite store gets damaged on disk, each made in place (the file
// keeps its inode, so a connection holding it open meets the damage), as
// a failing disk or a stray program would.
struct StoreDamage {
    const char* name;
    void (*damage)(const std::filesystem::path& store);

    friend std::ostream& operator<<(std::ostream& out, const StoreDamage& d) { return out << d.name; }
};

// Text of another program over the whole file: no database at all.
void overwriteWithOtherBytes(const std::filesystem::path& store);
// Every page after the first overwritten, and the file change counter
// moved on as a writer moves it: a database with damaged pages.
void damagePagesAfterTheFirst(const std::filesystem::path& store);

inline constexpr StoreDamage kStoreDamages[] = {
    {"OtherBytes", overwriteWithOtherBytes},
    {"DamagedPages", damagePagesAfterTheFirst},
};

}  // namespace sidrel::test
