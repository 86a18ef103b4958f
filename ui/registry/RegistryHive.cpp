#include "registry/RegistryHive.h"

#include "base/Clock.h"
#include "base/UserFolders.h"
#include "registry/RegistryKey.h"
#include "registry/RegistryStoreCheck.h"

namespace sidrel::ui {
namespace {

// Keys form a tree by their parent; deleting a key deletes its subtree and
// values through the cascades. Values keep their insertion order by rowid.
constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS keys(
    id INTEGER PRIMARY KEY,
    parent INTEGER REFERENCES keys(id) ON DELETE CASCADE,
    name TEXT NOT NULL COLLATE NOCASE,
    UNIQUE(parent, name));
CREATE TABLE IF NOT EXISTS registry_values(
    key INTEGER NOT NULL REFERENCES keys(id) ON DELETE CASCADE,
    name TEXT NOT NULL COLLATE NOCASE,
    type INTEGER NOT NULL,
    data,
    UNIQUE(key, name));
INSERT OR IGNORE INTO keys(id, parent, name) VALUES(1, NULL, '');
)";

bool hasTables(sqlite3* connection)
{
    sqlite::Transaction transaction(connection, sqlite::Transaction::Mode::Read);
    sqlite::Statement tables(connection, "SELECT count(*) FROM sqlite_schema "
                                         "WHERE type = 'table' AND name IN ('keys', 'registry_values')");
    bool found = tables.step() && tables.integer(0) == 2;
    if (found) {
        sqlite::Statement root(connection, "SELECT 1 FROM keys WHERE id = 1");
        found = root.step();
    }
    transaction.commit();
    return found;
}

}  // namespace

RegistryHive::RegistryHive(PrivateTag, std::filesystem::path file, std::string rootName)
    : file_(std::move(file)), rootName_(std::move(rootName))
{
}

std::shared_ptr<RegistryHive> RegistryHive::open(const std::filesystem::path& file, std::string rootName)
{
    auto hive = std::make_shared<RegistryHive>(PrivateTag{}, file, std::move(rootName));
    try {
        hive->connect();
    } catch (const RegistryDamagedError&) {
        hive->replaceDamagedFile();
    } catch (const RegistryStoreLostError&) {
        hive->reopen();
    }
    return hive;
}

void RegistryHive::connect(const std::optional<RegistryStoreFile::Identity>& damagedIdentity)
{
    connection_.reset();
    RegistryStoreFile::makeFolder(file_);
    sqlite::Connection connection;
    {
        const RegistryStoreFile::FolderLock lock(file_);
        // Another holder of the file may have put a fresh one in its place.
        if (damagedIdentity && RegistryStoreFile::identity(file_) == damagedIdentity)
            RegistryStoreFile::moveAside(file_, Clock::now());
        identity_ = RegistryStoreFile::prepare(file_);
        connection = sqlite::open(file_, RegistryStorePolicy::kBusyTimeoutMs);
        sqlite::execute(connection.get(), "PRAGMA foreign_keys = ON");
        // Still under the lock, so that no holder moves this file aside
        // before its first read: SQLite names a journal by the path, and
        // would take the journal of the store put in its place for its own.
        // A store that has its tables is not written to here: one that
        // this SQLite may only read opens for reading.
        if (!hasTables(connection.get())) {
            sqlite::Transaction transaction(connection.get(), sqlite::Transaction::Mode::Write);
            sqlite::execute(connection.get(), kSchema);
            transaction.commit();
        }
    }
    connection_ = std::move(connection);
}

void RegistryHive::replaceDamagedFile()
{
    // Only damage that a second look at the file confirms: SQLite reports a
    // failed read of a page, and a file of a newer SQLite, as damage too.
    // No holder moves the file aside during the look, which would read the
    // file aside and take the journal of the fresh store at the path for
    // its own. A file gone or replaced before the look, or by a program
    // that takes no lock during it, needs no verdict: the hive joins the
    // one at the path.
    {
        const RegistryStoreFile::FolderLock lock(file_, RegistryStoreFile::FolderLock::Mode::Shared);
        if (RegistryStoreFile::identity(file_) == identity_) {
            const RegistryStoreCheck check = RegistryStoreCheck::of(file_);
            if (check.verdict != RegistryStoreCheck::Verdict::Damaged &&
                RegistryStoreFile::identity(file_) == identity_)
                throw notDamaged(check);
        }
    }
    ++generation_;
    connect(identity_);
}

RegistryError RegistryHive::notDamaged(const RegistryStoreCheck& check) const
{
    switch (check.verdict) {
    case RegistryStoreCheck::Verdict::Intact:
        return RegistryError("Błąd odczytu bazy rejestru " + file_.string() +
                             ": nie udało się odczytać części pliku, choć ponowne sprawdzenie nie wykazało "
                             "uszkodzenia bazy. Baza pozostaje bez zmian.");
    case RegistryStoreCheck::Verdict::Newer:
        return RegistryError("Błąd bazy rejestru " + file_.string() + ": " + sqlite::kWrittenByNewerVersion +
                             ". Baza pozostaje bez zmian.");
    case RegistryStoreCheck::Verdict::Damaged:
    case RegistryStoreCheck::Verdict::Unchecked: break;
    }
    return RegistryError("Błąd odczytu bazy rejestru " + file_.string() +
                         ": baza wygląda na uszkodzoną, ale nie można było tego sprawdzić. Baza pozostaje bez "
                         "zmian.\n" +
                         check.reason);
}

void RegistryHive::reopen()
{
    ++generation_;
    connect();
}

sqlite3* RegistryHive::connection()
{
    if (!connection_)
        connect();
    // Another program may have moved, deleted or replaced the file since
    // the last operation: SQLite would go on reading the file it has open,
    // and refuse to write it.
    else if (sqlite3_get_autocommit(connection_.get()) != 0 && RegistryStoreFile::identity(file_) != identity_)
        reopen();
    return connection_.get();
}

std::filesystem::path RegistryHive::currentUserFile()
{
    const std::filesystem::path config = UserFolders::configHome();
    if (config.empty())
        throw RegistryError("Nie można ustalić folderu rejestru ustawień użytkownika: proces nie ma folderu "
                            "domowego (zmienne XDG_CONFIG_HOME i HOME nie są ustawione, a baza użytkowników "
                            "go nie podaje).");
    return config / "Tolmek" / "registry.sqlite";
}

std::shared_ptr<RegistryHive> RegistryHive::currentUser()
{
    const std::filesystem::path file = currentUserFile();
    try {
        return open(file, "HKEY_CURRENT_USER");
    } catch (const RegistryError& failure) {
        throw currentUserFailure(file, failure);
    }
}

RegistryError RegistryHive::currentUserFailure(const std::filesystem::path& file, const RegistryError& failure)
{
    return RegistryError("Nie można otworzyć rejestru ustawień użytkownika " + file.string() + ".\n" +
                             failure.message(),
                         std::current_exception());
}

RegistryKey RegistryHive::root(bool writable)
{
    return RegistryKey(shared_from_this(), kRootId, rootName_, writable);
}

}  // namespace sidrel::ui
