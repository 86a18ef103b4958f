/*
 * Wraps SQLite's C calls so that each failure becomes a RegistryError, or one of its subtypes,
 * with a Polish message naming the file. check() compares a result with the expected code and, on
 * a mismatch, fail() builds the message through failureText() and picks the error type through
 * fileFault() and tablesAreGone(). open(), execute(), Statement and Transaction all report
 * failures through check(). Since open() turns on extended codes, most tests mask a result to its
 * primary code with 0xFF, and only a few compare an extended code whole.
 */
#include "registry/Sqlite.h"

#include "registry/RegistryError.h"
#include "registry/SqliteHeader.h"

#include <limits>

namespace sidrel::ui::sqlite {

namespace {

// SQLite's words for what a newer SQLite may write into a database: a
// schema format past the one it knows, an index under a collation it does
// not have, an index or trigger calling a function it does not have (the
// store's own statements call none but SQLite's oldest).
bool isNewerFormatText(std::string_view message)
{
    // These all arrive as plain SQLITE_ERROR, so only the connection's last message tells them
    // apart.
    return message == "unsupported file format" || message.starts_with("no such collation sequence") ||
           message.starts_with("no such function") || message.starts_with("unknown function");
}

// The store's statements name only its own tables: a file without them was
// emptied under the connection (SQLite takes an empty file for an empty
// database).
bool tablesAreGone(sqlite3* connection, int result)
{
    // The message comes from the connection, so with a null connection the tables never count as
    // gone.
    return (result & 0xFF) == SQLITE_ERROR && connection &&
           std::string_view(sqlite3_errmsg(connection)).starts_with("no such table");
}

[[noreturn]] void fail(sqlite3* connection, int result, std::string_view what)
{
    std::string message = "Błąd bazy rejestru ";
    if (const char* file = connection ? sqlite3_db_filename(connection, "main") : nullptr; file && *file)
        message.append(file).append(" ");
    message.append("(SQLite, ").append(what).append("): ").append(failureText(connection, result)).append(".");
    // The type follows the failure: RegistryDamagedError for SQLITE_CORRUPT or SQLITE_NOTADB,
    // RegistryStoreLostError for a moved file or missing tables, and RegistryError otherwise, all
    // with the same message.
    if (fileFault(connection, result) == FileFault::Damaged)
        throw RegistryDamagedError(message);
    if (result == SQLITE_READONLY_DBMOVED || tablesAreGone(connection, result))
        throw RegistryStoreLostError(message);
    throw RegistryError(message);
}

}  // namespace

FileFault fileFault(sqlite3* connection, int result)
{
    // Masking keeps the primary code, so any extended corrupt code counts as damage too.
    switch (result & 0xFF) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return FileFault::Damaged;
    case SQLITE_ERROR:
        // SQLITE_ERROR is Newer only when the connection's last message reads as a newer format;
        // without a connection it is None.
        return connection && isNewerFormatText(sqlite3_errmsg(connection)) ? FileFault::Newer : FileFault::None;
    default: return FileFault::None;
    }
}

std::string failureText(sqlite3* connection, int result)
{
    switch (result & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return "baza jest zablokowana przez inny program";
    case SQLITE_READONLY: {
        // Compared whole, because SQLITE_READONLY_DBMOVED is one of several extended codes sharing
        // the primary SQLITE_READONLY.
        if (result == SQLITE_READONLY_DBMOVED)
            return "plik bazy został przeniesiony, usunięty lub zastąpiony innym";
        // When the header is missing or unwritable() is false, the plain read-only text is used.
        const auto header = connection ? Header::of(connection) : std::nullopt;
        if (header && header->unwritable())
            return "baza została zapisana przez nowszą wersję programu, która pozwala tej wersji tylko ją odczytać";
        return "baza jest tylko do odczytu";
    }
    case SQLITE_CANTOPEN: return "nie można otworzyć pliku bazy ani jej dziennika";
    case SQLITE_IOERR: return "błąd odczytu lub zapisu pliku bazy na dysku";
    case SQLITE_FULL: return "brak miejsca na dysku";
    case SQLITE_CORRUPT: return "baza jest uszkodzona";
    case SQLITE_NOTADB: return "plik nie jest bazą danych";
    default:
        if (fileFault(connection, result) == FileFault::Newer)
            return kWrittenByNewerVersion;
        if (tablesAreGone(connection, result))
            return "plik bazy został opróżniony przez inny program";
        // Other failures fall back to SQLite's own English text: the connection's last message
        // when there is a connection, else the generic text for the code.
        return connection ? sqlite3_errmsg(connection) : sqlite3_errstr(result);
    }
}

void check(sqlite3* connection, int result, int expected, std::string_view what)
{
    if (result != expected)
        fail(connection, result, what);
}

Connection open(const std::filesystem::path& file, int busyTimeoutMs)
{
    sqlite3* raw = nullptr;
    const int result = sqlite3_open_v2(file.c_str(), &raw,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    // Wrapped before the result is checked, so the throw below still closes the handle through
    // ConnectionDeleter.
    Connection connection(raw);  // a failed open still hands out a handle to close
    if (result != SQLITE_OK)
        throw RegistryError("Nie można otworzyć bazy rejestru " + file.string() + ": " + failureText(raw, result) +
                            ".");
    // Needed so that failureText() and fail() can tell SQLITE_READONLY_DBMOVED from other
    // read-only failures.
    sqlite3_extended_result_codes(raw, 1);
    // Lock waits on this connection then last up to busyTimeoutMs before they fail as busy.
    check(raw, sqlite3_busy_timeout(raw, busyTimeoutMs), SQLITE_OK, "busy timeout");
    return connection;
}

void execute(sqlite3* connection, const char* sql)
{
    const int result = sqlite3_exec(connection, sql, nullptr, nullptr, nullptr);
    check(connection, result, SQLITE_OK, "exec");
}

Statement::Statement(sqlite3* connection, std::string_view sql) : connection_(connection)
{
    sqlite3_stmt* raw = nullptr;
    // sqlite3_prepare_v2 takes the length as an int, so a longer text is refused before the cast.
    if (sql.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw RegistryError("Błąd bazy rejestru (SQLite): zbyt długie polecenie.");
    check(connection, sqlite3_prepare_v2(connection, sql.data(), static_cast<int>(sql.size()), &raw, nullptr),
          SQLITE_OK, "prepare");
    statement_.reset(raw);
}

Statement& Statement::bind(int index, std::int64_t value)
{
    check(connection_, sqlite3_bind_int64(statement_.get(), index, value), SQLITE_OK, "bind");
    return *this;
}

Statement& Statement::bind(int index, std::string_view text)
{
    // SQLITE_TRANSIENT makes SQLite copy the text, so the view need not outlive this call.
    check(connection_,
          sqlite3_bind_text64(statement_.get(), index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8),
          SQLITE_OK, "bind");
    return *this;
}

Statement& Statement::bindBlob(int index, std::span<const std::uint8_t> bytes)
{
    // A zero-length blob with a null pointer would bind NULL.
    static const std::uint8_t empty = 0;
    check(connection_,
          sqlite3_bind_blob64(statement_.get(), index, bytes.empty() ? &empty : bytes.data(), bytes.size(),
                              SQLITE_TRANSIENT),
          SQLITE_OK, "bind");
    return *this;
}

Statement& Statement::bindNull(int index)
{
    check(connection_, sqlite3_bind_null(statement_.get(), index), SQLITE_OK, "bind");
    return *this;
}

bool Statement::step()
{
    // Any result other than SQLITE_ROW or SQLITE_DONE reaches check(), which throws.
    const int result = sqlite3_step(statement_.get());
    if (result == SQLITE_ROW)
        return true;
    check(connection_, result, SQLITE_DONE, "step");
    return false;
}

void Statement::run()
{
    while (step()) {
    }
}

std::int64_t Statement::integer(int column) const
{
    return sqlite3_column_int64(statement_.get(), column);
}

std::string Statement::text(int column) const
{
    // The text is fetched before its size so that the byte count matches the converted text; a
    // NULL column gives an empty string.
    const auto* text = sqlite3_column_text(statement_.get(), column);
    const int size = sqlite3_column_bytes(statement_.get(), column);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size)) : std::string();
}

std::string Statement::blob(int column) const
{
    // The bytes go into a std::string and may include NULs; a NULL column or an empty blob gives
    // an empty string.
    const void* data = sqlite3_column_blob(statement_.get(), column);
    const int size = sqlite3_column_bytes(statement_.get(), column);
    return data ? std::string(static_cast<const char*>(data), static_cast<std::size_t>(size)) : std::string();
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(statement_.get(), column) == SQLITE_NULL;
}

// The connection is already inside a transaction when autocommit is off; then the mode is not
// used, and every level reuses the savepoint name nested, which SQLite resolves to the innermost
// one.
Transaction::Transaction(sqlite3* connection, Mode mode)
    : connection_(connection), nested_(sqlite3_get_autocommit(connection) == 0)
{
    if (nested_)
        execute(connection, "SAVEPOINT nested");
    else
        execute(connection, mode == Mode::Write ? "BEGIN IMMEDIATE" : "BEGIN");
}

Transaction::~Transaction()
{
    if (!open_)
        return;
    // ROLLBACK TO leaves the savepoint open, so RELEASE follows to drop it; results are ignored,
    // as a destructor has no way to report them.
    if (nested_)
        sqlite3_exec(connection_, "ROLLBACK TO nested; RELEASE nested", nullptr, nullptr, nullptr);
    else
        sqlite3_exec(connection_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit()
{
    // open_ is cleared only after execute() succeeds, so a failed COMMIT or RELEASE is still
    // rolled back by the destructor.
    execute(connection_, nested_ ? "RELEASE nested" : "COMMIT");
    open_ = false;
}

}  // namespace sidrel::ui::sqlite
