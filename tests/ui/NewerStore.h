#pragma once

#include <filesystem>
#include <ostream>

namespace sidrel::test {

// What a newer SQLite may leave in a store that this one cannot read or
// write, each made in a store that no connection holds open: header fields
// of a newer file format, or schema text this SQLite cannot parse.
struct NewerStore {
    const char* name;
    void (*make)(const std::filesystem::path& store);
    // Whether this SQLite still reads what the store holds.
    bool readable;

    friend std::ostream& operator<<(std::ostream& out, const NewerStore& n) { return out << n.name; }
};

// The file format's read version (offset 19) past the 2 this SQLite knows:
// SQLite calls the file no database.
void raiseReadVersion(const std::filesystem::path& store);
// The write version (offset 18) past 2: SQLite opens the file read-only.
void raiseWriteVersion(const std::filesystem::path& store);
// Schema format 5 (offset 44; this SQLite knows 1 to 4).
void raiseSchemaFormat(const std::filesystem::path& store);
// A table whose definition ends in a table option of a newer SQLite.
void addTableWithUnknownOption(const std::filesystem::path& store);
// An index of the keys table under a collation this SQLite does not have.
void addIndexWithUnknownCollation(const std::filesystem::path& store);

// An index of the keys table on an expression of a function that this
// SQLite does not have, such as one a newer SQLite brings.
void addIndexWithUnknownFunction(const std::filesystem::path& store);
// A trigger of the keys table that calls such a function.
void addTriggerWithUnknownFunction(const std::filesystem::path& store);

inline constexpr NewerStore kNewerStores[] = {
    {"ReadVersion", raiseReadVersion, false},
    {"WriteVersion", raiseWriteVersion, true},
    {"SchemaFormat", raiseSchemaFormat, false},
    {"UnknownTableOption", addTableWithUnknownOption, false},
    {"UnknownCollation", addIndexWithUnknownCollation, true},
    {"UnknownFunctionInIndex", addIndexWithUnknownFunction, true},
    {"UnknownFunctionInTrigger", addTriggerWithUnknownFunction, true},
};

}  // namespace sidrel::test
