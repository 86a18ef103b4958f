#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Owning handles for SQLite: a connection, a prepared statement and a
// transaction. Failures are RegistryError naming the database file, in
// Polish where a user can meet them; RegistryDamagedError when SQLite finds
// the database malformed or no database (which a second look must confirm:
// SQLite reports a failed read of a page as damage too).
namespace sidrel::ui::sqlite {

struct ConnectionDeleter {
    void operator()(sqlite3* connection) const noexcept { sqlite3_close_v2(connection); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionDeleter>;

struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
};

// Opens a database file that exists (RegistryStoreFile makes it); every
// lock waits up to `busyTimeoutMs` for another connection to let go.
Connection open(const std::filesystem::path& file, int busyTimeoutMs);

// What a failure says of the database file itself.
enum class FileFault {
    None,
    Damaged,  // malformed, or no database at all
    Newer,    // written by a newer SQLite with what this one cannot read
};
FileFault fileFault(sqlite3* connection, int result);

// What a failure means, in Polish for those a user can meet.
std::string failureText(sqlite3* connection, int result);

// A database that a newer SQLite wrote, in the words of the failures.
inline constexpr const char* kWrittenByNewerVersion =
    "baza została zapisana przez nowszą wersję programu i nie może zostać odczytana";

// Runs statements without results.
void execute(sqlite3* connection, const char* sql);

// Throws RegistryError for a result code that is not `expected`.
void check(sqlite3* connection, int result, int expected, std::string_view what);

// A prepared statement; parameters are bound 1-based, columns read 0-based.
class Statement {
public:
    Statement(sqlite3* connection, std::string_view sql);

    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, std::string_view text);
    Statement& bindBlob(int index, std::span<const std::uint8_t> bytes);
    Statement& bindNull(int index);

    // True while a row is there to read; false once done.
    bool step();
    // Runs a statement that gives no rows.
    void run();

    std::int64_t integer(int column) const;
    std::string text(int column) const;
    std::string blob(int column) const;
    bool isNull(int column) const;

private:
    sqlite3* connection_;
    std::unique_ptr<sqlite3_stmt, StatementDeleter> statement_;
};

// BEGIN IMMEDIATE (a write transaction that takes the write lock at once,
// so that a read-modify-write of two processes cannot interleave) or a
// deferred BEGIN for consistent reads. Rolled back unless committed.
//
// Opened while another transaction of the connection is open, it is a
// savepoint inside that one: committing it keeps its work for the outer
// transaction to commit, and a rollback undoes its own work only. A write
// nested in a read transaction may fail as busy, so the outermost
// transaction of a group of writes is a write transaction.
class Transaction {
public:
    enum class Mode { Read, Write };
    Transaction(sqlite3* connection, Mode mode);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();

private:
    sqlite3* connection_;
    bool nested_;
    bool open_ = true;
};

}  // namespace sidrel::ui::sqlite
