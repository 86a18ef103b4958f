/*
 * Builds the stores listed in NewerStore.h, either by overwriting bytes of the database header in
 * place or by rewriting schema text through a connection with writable_schema on. rewriteSchema
 * closes its connection through the unique_ptr even when it throws.
 */
#include "NewerStore.h"

#include <sqlite3.h>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

namespace sidrel::test {
namespace {

void writeBytes(const std::filesystem::path& store, std::streamoff offset, const std::string& bytes)
{
    std::fstream file(store, std::ios::binary | std::ios::in | std::ios::out);
    // Opened for both in and out so the other bytes are kept; if the open fails, the stream stays
    // failed through the write and the check below throws.
    file.seekp(offset);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file)
        throw std::runtime_error("cannot patch " + store.string());
}

// Runs `sql` with the schema table open to writes, as no program but a
// newer SQLite itself would write it.
void rewriteSchema(const std::filesystem::path& store, const char* sql)
{
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(store.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> connection(raw, sqlite3_close_v2);
    if (opened != SQLITE_OK || sqlite3_exec(raw, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot rewrite the schema of " + store.string() + ": " + sqlite3_errmsg(raw));
}

// An index of the keys table made on what this SQLite knows, then told to
// stand on what it does not.
void addIndexOfANewerSqlite(const std::filesystem::path& store, const std::string& name, const std::string& known,
                            const std::string& later)
{
    // The index is first created on something this SQLite accepts, so it is built; only its stored
    // text then changes, and the mismatch appears when the schema is next parsed.
    rewriteSchema(store, ("CREATE INDEX " + name + " ON keys(" + known + ");"
                          "PRAGMA writable_schema = ON;"
                          "UPDATE sqlite_schema SET sql = 'CREATE INDEX " + name + " ON keys(" + later + ")' "
                          "WHERE name = '" + name + "';")
                             .c_str());
}

}  // namespace

void raiseReadVersion(const std::filesystem::path& store)
{
    // Offsets 18 and 19 are one-byte fields of the SQLite header; 3 is past the 2 this SQLite
    // knows.
    writeBytes(store, 19, std::string(1, '\x03'));
}

void raiseWriteVersion(const std::filesystem::path& store)
{
    writeBytes(store, 18, std::string(1, '\x03'));
}

void raiseSchemaFormat(const std::filesystem::path& store)
{
    // The schema format is a 4-byte big-endian integer, so these bytes set it to 5.
    writeBytes(store, 44, std::string("\x00\x00\x00\x05", 4));
}

void addTableWithUnknownOption(const std::filesystem::path& store)
{
    rewriteSchema(store, "CREATE TABLE later(a, b); INSERT INTO later VALUES(1, 'x');"
                         "PRAGMA writable_schema = ON;"
                         "UPDATE sqlite_schema SET sql = 'CREATE TABLE later(a, b) LATER_OPTION' "
                         "WHERE name = 'later';");
}

void addIndexWithUnknownCollation(const std::filesystem::path& store)
{
    addIndexOfANewerSqlite(store, "later_names", "name COLLATE NOCASE", "name COLLATE LATER");
}

void addIndexWithUnknownFunction(const std::filesystem::path& store)
{
    addIndexOfANewerSqlite(store, "later_lengths", "length(name)", "later_length(name)");
}

void addTriggerWithUnknownFunction(const std::filesystem::path& store)
{
    rewriteSchema(store, "CREATE TRIGGER later_trigger AFTER INSERT ON keys "
                         "BEGIN SELECT later_function(new.name); END;");
}

}  // namespace sidrel::test
