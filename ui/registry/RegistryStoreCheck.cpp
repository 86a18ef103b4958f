#include "registry/RegistryStoreCheck.h"

#include "registry/RegistryError.h"
#include "registry/RegistryStorePolicy.h"
#include "registry/Sqlite.h"
#include "registry/SqliteHeader.h"

#include <charconv>
#include <memory>
#include <optional>
#include <string_view>

namespace sidrel::ui {
namespace {

using Verdict = RegistryStoreCheck::Verdict;

struct QuickCheck {
    RegistryStoreCheck found;
    // The schema holds text this SQLite cannot parse.
    bool unparsedSchema = false;
};

// The failure that a fault quick_check lists tells of, when it is not
// damage: a page that could not be read ("unable to get the page. error
// code=8458" for the EIO of a failing disk), where damage gives SQLITE_CORRUPT.
// A page of a list (a long value's overflow, the free list) that could not
// be read is listed without its error; a page number out of place is
// listed as invalid before it is read.
std::optional<int> failureListed(std::string_view fault)
{
    if (fault.find("failed to get page") != std::string_view::npos)
        return SQLITE_IOERR_READ;
    constexpr std::string_view kCode = "error code";
    for (std::size_t at = fault.find(kCode); at != std::string_view::npos; at = fault.find(kCode, at + 1)) {
        std::size_t digits = at + kCode.size();
        while (digits < fault.size() && (fault[digits] == '=' || fault[digits] == ' '))
            ++digits;
        int code = 0;
        const auto [end, error] = std::from_chars(fault.data() + digits, fault.data() + fault.size(), code);
        if (error == std::errc() && (code & 0xFF) != SQLITE_CORRUPT)
            return code;
    }
    return std::nullopt;
}

QuickCheck quickCheck(sqlite3* connection)
{
    sqlite3_stmt* raw = nullptr;
    int result = sqlite3_prepare_v2(connection, "PRAGMA quick_check", -1, &raw, nullptr);
    const std::unique_ptr<sqlite3_stmt, sqlite::StatementDeleter> statement(raw);
    if (result == SQLITE_OK)
        result = sqlite3_step(raw);
    // One row "ok", or a row for each fault found.
    if (result == SQLITE_ROW) {
        const auto text = [raw] {
            const auto* row = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
            return std::string_view(row ? row : "");
        };
        if (text() == "ok")
            return {{Verdict::Intact, {}}};
        do {
            if (const auto failure = failureListed(text()))
                return {{Verdict::Unchecked,
                         "Sprawdzenie bazy nie powiodło się: " + sqlite::failureText(nullptr, *failure) + "."}};
        } while (sqlite3_step(raw) == SQLITE_ROW);
        return {{Verdict::Damaged, {}}};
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
