#include "registry/RegistryStoreCheck.h"

#include "registry/RegistryError.h"
#include "registry/RegistryStorePolicy.h"
#include "registry/Sqlite.h"
#include "registry/SqliteHeader.h"

#include <memory>
#include <string_view>

namespace sidrel::ui {
namespace {

using Verdict = RegistryStoreCheck::Verdict;

struct QuickCheck {
    RegistryStoreCheck found;
    // The schema holds text this SQLite cannot parse.
    bool unparsedSchema = false;
};

QuickCheck quickCheck(sqlite3* connection)
{
    sqlite3_stmt* raw = nullptr;
    int result = sqlite3_prepare_v2(connection, "PRAGMA quick_check", -1, &raw, nullptr);
    const std::unique_ptr<sqlite3_stmt, sqlite::StatementDeleter> statement(raw);
    if (result == SQLITE_OK)
        result = sqlite3_step(raw);
    // Its first row is "ok", or the first of the faults it found.
    if (result == SQLITE_ROW) {
        const auto* first = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
        return {{first && std::string_view(first) == "ok" ? Verdict::Intact : Verdict::Damaged, {}}};
    }
    switch (sqlite::fileFault(connection, result)) {
    case sqlite::FileFault::Damaged:
        return {{Verdict::Damaged, {}},
                std::string_view(sqlite3_errmsg(connection)).starts_with("malformed database schema")};
    case sqlite::FileFault::Newer: return {{Verdict::Newer, {}}};
    case sqlite::FileFault::None: break;
    }
    return {{Verdict::Unchecked,
             "Sprawdzenie bazy nie powiodło się: " + sqlite::failureText(connection, result) + "."}};
}

}  // namespace

RegistryStoreCheck RegistryStoreCheck::of(const std::filesystem::path& file)
{
    sqlite::Connection connection;
    try {
        connection = sqlite::open(file, RegistryStorePolicy::kBusyTimeoutMs);
    } catch (const RegistryError& failure) {
        return {Verdict::Unchecked, failure.message()};
    }
    if (const auto header = sqlite::Header::of(connection.get())) {
        if (!header->sqlite)
            return {Verdict::Damaged, {}};
        if (header->unreadable())
            return {Verdict::Newer, {}};
    }
    const QuickCheck first = quickCheck(connection.get());
    if (!first.unparsedSchema)
        return first.found;
    // Such as a table option of a newer SQLite. Told to, SQLite passes by
    // what it cannot parse; whole b-trees then tell a store of a newer
    // SQLite from a damaged one.
    if (sqlite3_exec(connection.get(), "PRAGMA writable_schema = ON", nullptr, nullptr, nullptr) != SQLITE_OK)
        return first.found;
    const QuickCheck second = quickCheck(connection.get());
    return second.found.verdict == Verdict::Intact ? RegistryStoreCheck{Verdict::Newer, {}} : second.found;
}

}  // namespace sidrel::ui
