/*
 * Runs registry key operations over two SQLite tables: `keys` (id, parent, name) and
 * `registry_values` (key, name, type, data). Each public operation first checks its names and
 * writability, then hands a lambda to the hive's `recovering`. That lambda fetches the connection
 * and opens a transaction through `begin`. It then resolves this handle's id with `currentId`,
 * runs its statements and commits. Because `recovering` may run the lambda a second time on a
 * fresh file, the lambda fetches the connection again on each run. `currentId` then finds the key
 * again by its full name when the hive's generation has moved on.
 */
#include "registry/RegistryKey.h"

#include "registry/RegistryError.h"
#include "registry/RegistryHive.h"

namespace sidrel::ui {
namespace {

using sqlite::Statement;
using sqlite::Transaction;

// Windows limits key names to 255 characters and value names to 16383.
constexpr std::size_t kMaxKeyNameLength = 255;
constexpr std::size_t kMaxValueNameLength = 16'383;

// The components of a key path; leading and trailing backslashes are
// ignored, an empty component in between is refused.
std::vector<std::string> components(std::string_view path)
{
    // The untrimmed path is kept for the error message. For example, "\\A\\B\\" yields {"A","B"},
    // "A\\\\B" fails on its empty middle component, and "" or "\\" yields no components, which
    // names the starting key itself.
    const std::string_view whole = path;
    while (!path.empty() && path.front() == '\\')
        path.remove_prefix(1);
    while (!path.empty() && path.back() == '\\')
        path.remove_suffix(1);
    std::vector<std::string> parts;
    while (!path.empty()) {
        // For the last component `find` returns npos, and `substr(0, npos)` takes the rest of the
        // path.
        const std::size_t end = path.find('\\');
        const std::string_view part = path.substr(0, end);
        if (part.empty() || part.size() > kMaxKeyNameLength || part.find('\0') != std::string_view::npos)
            throw RegistryError("Nieprawidłowa ścieżka klucza rejestru \"" + std::string(whole) + "\".");
        parts.emplace_back(part);
        // After the last component the path becomes empty, which ends the loop.
        path = end == std::string_view::npos ? std::string_view() : path.substr(end + 1);
    }
    return parts;
}

void checkValueName(std::string_view name)
{
    // The empty name is allowed, because it names the key's default value.
    if (name.size() > kMaxValueNameLength || name.find('\0') != std::string_view::npos)
        throw RegistryError("Nieprawidłowa nazwa wartości rejestru.");
}

std::string joined(const std::string& base, const std::vector<std::string>& parts)
{
    // For example, the base "HKEY_CURRENT_USER\\A" with parts {"B","C"} gives
    // "HKEY_CURRENT_USER\\A\\B\\C"; no parts gives the base unchanged.
    std::string name = base;
    for (const std::string& part : parts)
        name.append("\\").append(part);
    return name;
}

std::optional<std::int64_t> findChild(sqlite3* db, std::int64_t parent, const std::string& name)
{
    Statement select(db, "SELECT id FROM keys WHERE parent = ?1 AND name = ?2");
    select.bind(1, parent).bind(2, name);
    if (select.step())
        return select.integer(0);
    return std::nullopt;
}

std::optional<std::int64_t> findPath(sqlite3* db, std::int64_t id, const std::vector<std::string>& parts)
{
    // Walks down one component at a time and gives nothing as soon as a step is missing. No parts
    // returns `id` unchanged.
    for (const std::string& part : parts) {
        const auto child = findChild(db, id, part);
        if (!child)
            return std::nullopt;
        id = *child;
    }
    return id;
}

// The key at `parts` below `id`, made where missing.
std::int64_t makePath(sqlite3* db, std::int64_t id, const std::vector<std::string>& parts)
{
    for (const std::string& part : parts) {
        if (const auto child = findChild(db, id, part)) {
            id = *child;
            continue;
        }
        // This insert needs a write transaction around it. The new row's rowid becomes the parent
        // for the next component.
        Statement insert(db, "INSERT INTO keys(parent, name) VALUES(?1, ?2)");
        insert.bind(1, id).bind(2, part).run();
        id = sqlite3_last_insert_rowid(db);
    }
    return id;
}

bool exists(sqlite3* db, std::int64_t id)
{
    // Used by `currentId` to notice a key deleted since this handle was made, whether by this
    // process or another.
    Statement select(db, "SELECT 1 FROM keys WHERE id = ?1");
    select.bind(1, id);
    return select.step();
}

bool hasSubKeys(sqlite3* db, std::int64_t id)
{
    // `LIMIT 1` is used because only whether a child exists matters, not how many there are.
    Statement select(db, "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1");
    select.bind(1, id);
    return select.step();
}

std::optional<RegistryValue> readValue(sqlite3* db, std::int64_t key, std::string_view name)
{
    // `typeof(data)` reports the storage class SQLite holds for this row, so the column is read as
    // an integer, as text, or otherwise as bytes.
    Statement select(db, "SELECT type, data, typeof(data) FROM registry_values WHERE key = ?1 AND name = ?2");
    select.bind(1, key).bind(2, name);
    if (!select.step())
        return std::nullopt;
    const auto kind = static_cast<RegistryValueKind>(select.integer(0));
    const std::string storage = select.text(2);
    RegistryValue::Stored stored;
    if (storage == "integer") {
        stored = select.integer(1);
    } else if (storage == "text") {
        stored = select.text(1);
    } else {
        const std::string bytes = select.blob(1);
        stored = RegistryValue::Bytes(bytes.begin(), bytes.end());
    }
    return RegistryValue::fromStored(kind, stored);
}

void writeValue(sqlite3* db, std::int64_t key, std::string_view name, const RegistryValue& value)
{
    // The upsert keeps the row, and so the value's place in the order.
    Statement upsert(db,
                     "INSERT INTO registry_values(key, name, type, data) VALUES(?1, ?2, ?3, ?4) "
                     "ON CONFLICT(key, name) DO UPDATE SET type = excluded.type, data = excluded.data");
    upsert.bind(1, key).bind(2, name).bind(3, static_cast<std::int64_t>(value.kind()));
    // The variant's alternative decides the binding: integer, text or blob. `readValue` tells
    // these apart again through `typeof`.
    const RegistryValue::Stored stored = value.stored();
    if (const auto* integer = std::get_if<std::int64_t>(&stored))
        upsert.bind(4, *integer);
    else if (const auto* text = std::get_if<std::string>(&stored))
        upsert.bind(4, std::string_view(*text));
    else
        upsert.bindBlob(4, std::get<RegistryValue::Bytes>(stored));
    upsert.run();
}

}  // namespace

RegistryKey::RegistryKey(std::shared_ptr<RegistryHive> hive, std::int64_t id, std::string name, bool writable)
    : hive_(std::move(hive)), id_(id), generation_(hive_->generation()), name_(std::move(name)), writable_(writable)
{
}

void RegistryKey::requireWritable() const
{
    if (!writable_)
        throw RegistryError("Klucz rejestru " + name_ + " jest otwarty tylko do odczytu.");
}

Transaction RegistryKey::begin(sqlite3* db, Transaction::Mode mode) const
{
    // Finding the key again in a fresh file may make it.
    const bool mayMake = writable_ && generation_ != hive_->generation();
    // A read on a writable handle whose generation is stale becomes a write transaction, because
    // `makePath` in `currentId` may insert rows.
    return Transaction(db, mayMake ? Transaction::Mode::Write : mode);
}

std::int64_t RegistryKey::currentId(sqlite3* db) const
{
    // In the same file the cached id is still checked for existence, because another handle or
    // process may have deleted the key.
    if (generation_ == hive_->generation()) {
        if (!exists(db, id_))
            throw RegistryError("Klucz rejestru " + name_ + " został usunięty.");
        return id_;
    }
    // The hive's file was made afresh in place of a damaged one: the key is
    // found there again by its name, and made anew when it may be written.
    const std::string& root = hive_->rootName();
    // Strips the root name and splits the rest of the name. For example, root "HKEY_CURRENT_USER"
    // and name "HKEY_CURRENT_USER\\A\\B" give {"A","B"}, while the root key itself gives no parts
    // and so `kRootId`.
    const auto parts = components(name_.size() > root.size() ? std::string_view(name_).substr(root.size()) : "");
    const std::optional<std::int64_t> id =
        writable_ ? makePath(db, RegistryHive::kRootId, parts) : findPath(db, RegistryHive::kRootId, parts);
    if (!id)
        throw RegistryError("Klucz rejestru " + name_ + " został usunięty.");
    // `id_` and `generation_` are mutable so that const operations can refresh the cache; later
    // calls then skip the search.
    id_ = *id;
    generation_ = hive_->generation();
    return id_;
}

std::optional<RegistryKey> RegistryKey::OpenSubKey(std::string_view path, bool writable) const
{
    // The path is parsed outside `recovering`, so a bad path fails before the database is touched
    // and is not parsed again on a retry.
    const auto parts = components(path);
    return hive_->recovering([&]() -> std::optional<RegistryKey> {
        sqlite3* db = hive_->connection();
        Transaction transaction = begin(db, Transaction::Mode::Read);
        const auto id = findPath(db, currentId(db), parts);
        transaction.commit();
        if (!id)
            return std::nullopt;
        // The new handle's writability comes from the argument, not from this key.
        return RegistryKey(hive_, *id, joined(name_, parts), writable);
    });
}

RegistryKey RegistryKey::CreateSubKey(std::string_view path) const
{
    requireWritable();
    const auto parts = components(path);
    return hive_->recovering([&] {
        sqlite3* db = hive_->connection();
        Transaction transaction = begin(db, Transaction::Mode::Write);
        const std::int64_t id = makePath(db, currentId(db), parts);
        transaction.commit();
        // A key made or found by `CreateSubKey` is always returned writable.
        return RegistryKey(hive_, id, joined(name_, parts), true);
    });
}

void RegistryKey::DeleteSubKey(std::string_view path, bool throwOnMissing) const
{
    deleteSubKey(path, throwOnMissing, false);
}

void RegistryKey::DeleteSubKeyTree(std::string_view path, bool throwOnMissing) const
{
    deleteSubKey(path, throwOnMissing, true);
}

void RegistryKey::deleteSubKey(std::string_view path, bool throwOnMissing, bool withSubKeys) const
{
    requireWritable();
    const auto parts = components(path);
    // An empty path, or one made only of backslashes, would name this key itself.
    if (parts.empty())
        throw RegistryError("Klucz rejestru nie może usunąć samego siebie.");
    hive_->recovering([&] {
        sqlite3* db = hive_->connection();
        Transaction transaction = begin(db, Transaction::Mode::Write);
        const auto id = findPath(db, currentId(db), parts);
        if (!id) {
            if (throwOnMissing)
                throw RegistryError("Klucz rejestru " + joined(name_, parts) + " nie istnieje.");
            // A missing key is not an error without `throwOnMissing`; the lambda returns without
            // committing.
            return;
        }
        // `DeleteSubKey` refuses a key that has children, while `DeleteSubKeyTree` removes them
        // with it.
        if (!withSubKeys && hasSubKeys(db, *id))
            throw RegistryError("Klucza rejestru " + joined(name_, parts) + " nie można usunąć, bo ma podklucze.");
        // Subkeys and values go with their key (foreign keys cascade).
        Statement(db, "DELETE FROM keys WHERE id = ?1").bind(1, *id).run();
        transaction.commit();
    });
}

std::vector<std::string> RegistryKey::GetSubKeyNames() const
{
    return names("SELECT name FROM keys WHERE parent = ?1 ORDER BY name");
}

std::vector<std::string> RegistryKey::GetValueNames() const
{
    // `writeValue` upserts, which keeps the row, so a value set again keeps its place. A value
    // deleted and then set again gets a new row.
    return names("SELECT name FROM registry_values WHERE key = ?1 ORDER BY rowid");
}

// `select` must take the key id as parameter 1 and return the name in column 0.
std::vector<std::string> RegistryKey::names(const char* select) const
{
    return hive_->recovering([&] {
        sqlite3* db = hive_->connection();
        Transaction transaction = begin(db, Transaction::Mode::Read);
        Statement statement(db, select);
        statement.bind(1, currentId(db));
        std::vector<std::string> found;
        while (statement.step())
            found.push_back(statement.text(0));
        transaction.commit();
        return found;
    });
}

std::optional<RegistryValue> RegistryKey::GetValue(std::string_view name) const
{
    // The name is checked before any database work, so a bad name fails without touching the file.
    checkValueName(name);
    return hive_->recovering([&] {
        sqlite3* db = hive_->connection();
        Transaction transaction = begin(db, Transaction::Mode::Read);
        auto value = readValue(db, currentId(db), name);
        transaction.commit();
        return value;
    });
}

void RegistryKey::SetValue(std::string_view name, const RegistryValue& value) const
{
    // Going through `UpdateValue` and ignoring the old value gives `SetValue` the same checks,
    // write transaction and recovery.
    UpdateValue(name, [&](const std::optional<RegistryValue>&) { return value; });
}

bool RegistryKey::DeleteValue(std::string_view name) const
{
    requireWritable();
    checkValueName(name);
    return hive_->recovering([&] {
        sqlite3* db = hive_->connection();
        Transaction transaction = begin(db, Transaction::Mode::Write);
        Statement(db, "DELETE FROM registry_values WHERE key = ?1 AND name = ?2")
            .bind(1, currentId(db))
            .bind(2, name)
            .run();
        // `sqlite3_changes` counts the rows that the last statement on this connection changed, so
        // it is 0 when no such value existed.
        const bool deleted = sqlite3_changes(db) > 0;
        transaction.commit();
        return deleted;
    });
}

RegistryValue RegistryKey::UpdateValue(
    std::string_view name, const std::function<RegistryValue(const std::optional<RegistryValue>&)>& update) const
{
    requireWritable();
    checkValueName(name);
    return hive_->recovering([&] {
        sqlite3* db = hive_->connection();
        Transaction transaction = begin(db, Transaction::Mode::Write);
        const std::int64_t id = currentId(db);
        // `update` runs inside the write transaction and may run twice when `recovering` retries.
        // An exception from it leaves the lambda before the commit.
        RegistryValue value = update(readValue(db, id, name));
        writeValue(db, id, name, value);
        transaction.commit();
        return value;
    });
}

std::optional<RegistryKey> createSubKey(const std::optional<RegistryKey>& key, std::string_view path)
{
    // With no key there is nothing to create. Otherwise `CreateSubKey` applies, and it fails on a
    // read-only key.
    if (!key)
        return std::nullopt;
    return key->CreateSubKey(path);
}

}  // namespace sidrel::ui
