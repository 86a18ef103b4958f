#include "registry/RegistryError.h"
#include "registry/RegistryHive.h"
#include "registry/RegistryKey.h"
#include "registry/RegistryStoreFile.h"
#include "registry/RegistryTransaction.h"
#include "registry/TolmekRegistry.h"

#include "base/Clock.h"

#include "DamagedStore.h"
#include "FailingSqliteRead.h"
#include "NewerStore.h"
#include "StoreTakenAway.h"
#include "UiTestSupport.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>

namespace sidrel::ui {
namespace {

class RegistryTest : public testing::Test {
protected:
    std::filesystem::path file() const { return folder_ / "hive" / "registry.sqlite"; }
    std::shared_ptr<RegistryHive> open() const { return RegistryHive::open(file(), "HKEY_CURRENT_USER"); }

    test::TempDir folder_;
    std::shared_ptr<RegistryHive> hive_ = open();
    RegistryKey root_ = hive_->root();
};

TEST_F(RegistryTest, ValuesKeepTheirTypesAndOrderAcrossConnections)
{
    const std::vector<std::pair<std::string, RegistryValue>> values = {
        {"DWordZero", RegistryValue::dword(0)},
        {"DWordMax", RegistryValue::dword(0xFFFFFFFFu)},
        {"QWordMax", RegistryValue::qword(0xFFFFFFFFFFFFFFFFull)},
        {"Text", RegistryValue::string("Zażółć gęślą jaźń")},
        {"EmptyText", RegistryValue::string("")},
        {"Expand", RegistryValue::expandString("%HOME%\\Tolmek")},
        {"Multi", RegistryValue::multiString({"pierwszy", "", "trzeci"})},
        {"Bytes", RegistryValue::binary({0x00, 0x01, 0xFF, 0x00})},
        {"NoBytes", RegistryValue::binary({})},
        {"None", RegistryValue::none({0x42})},
        {"", RegistryValue::string("domyślna")},
    };
    const RegistryKey key = root_.CreateSubKey("Software\\Test");
    for (const auto& [name, value] : values)
        key.SetValue(name, value);

    const RegistryKey reopened = *open()->root().OpenSubKey("Software\\Test");
    std::vector<std::string> names;
    for (const auto& [name, value] : values) {
        names.push_back(name);
        const auto read = reopened.GetValue(name);
        ASSERT_TRUE(read) << name;
        EXPECT_EQ(read->kind(), value.kind()) << name;
        EXPECT_EQ(*read, value) << name;
    }
    EXPECT_EQ(reopened.GetValueNames(), names);
    EXPECT_THROW((void)reopened.GetValue("Text")->asDWord(), RegistryError);
}

TEST_F(RegistryTest, ValueNamesIgnoreLetterCaseAndKeepTheirPlace)
{
    const RegistryKey key = root_.CreateSubKey("Test");
    key.SetValue("Pierwsza", RegistryValue::dword(1));
    key.SetValue("Druga", RegistryValue::dword(2));
    key.SetValue("PIERWSZA", RegistryValue::string("nowa"));
    EXPECT_EQ(key.GetValue("pierwsza"), RegistryValue::string("nowa"));
    EXPECT_EQ(key.GetValueNames(), (std::vector<std::string>{"Pierwsza", "Druga"}));

    EXPECT_TRUE(key.DeleteValue("DRUGA"));
    EXPECT_FALSE(key.DeleteValue("Druga"));
    EXPECT_FALSE(key.GetValue("Druga"));
}

TEST_F(RegistryTest, SubKeysAreCreatedOpenedListedAndDeleted)
{
    const RegistryKey deepest = root_.CreateSubKey("A\\B\\C");
    deepest.SetValue("v", RegistryValue::dword(7));
    root_.CreateSubKey("A\\Alfa");
    EXPECT_EQ(deepest.Name(), "HKEY_CURRENT_USER\\A\\B\\C");

    const auto b = root_.OpenSubKey("a\\b");
    ASSERT_TRUE(b);
    EXPECT_FALSE(b->writable());
    EXPECT_EQ(root_.OpenSubKey("A")->GetSubKeyNames(), (std::vector<std::string>{"Alfa", "B"}));
    EXPECT_FALSE(root_.OpenSubKey("A\\X"));
    EXPECT_FALSE(root_.OpenSubKey("X\\B"));
    EXPECT_EQ(root_.CreateSubKey("\\A\\B\\").GetSubKeyNames(), std::vector<std::string>{"C"});

    EXPECT_THROW(root_.DeleteSubKey("A\\B"), RegistryError);  // it has a subkey
    EXPECT_THROW(root_.DeleteSubKey("A\\Nie"), RegistryError);
    EXPECT_NO_THROW(root_.DeleteSubKey("A\\Nie", false));
    root_.DeleteSubKey("A\\Alfa");
    root_.DeleteSubKeyTree("A\\B");
    EXPECT_TRUE(root_.OpenSubKey("A")->GetSubKeyNames().empty());
    EXPECT_FALSE(root_.CreateSubKey("A\\B\\C").GetValue("v"));  // the values went with the key
}

TEST_F(RegistryTest, RefusesWhatWindowsRefuses)
{
    root_.CreateSubKey("A");
    const RegistryKey readOnly = *root_.OpenSubKey("A");
    EXPECT_THROW(readOnly.SetValue("v", RegistryValue::dword(1)), RegistryError);
    EXPECT_THROW(readOnly.CreateSubKey("B"), RegistryError);
    EXPECT_THROW(readOnly.DeleteValue("v"), RegistryError);
    EXPECT_THROW(root_.CreateSubKey("A\\\\B"), RegistryError);
    EXPECT_THROW(root_.CreateSubKey(std::string(256, 'k')), RegistryError);
    EXPECT_THROW(root_.DeleteSubKeyTree(""), RegistryError);

    const RegistryKey doomed = root_.CreateSubKey("A\\B");
    root_.DeleteSubKeyTree("A");
    EXPECT_THROW(doomed.SetValue("v", RegistryValue::dword(1)), RegistryError);
    EXPECT_THROW((void)doomed.GetValue("v"), RegistryError);
    EXPECT_THROW(doomed.CreateSubKey("C"), RegistryError);
}

TEST_F(RegistryTest, TwoProcessesCountingTogetherLoseNoUpdate)
{
    constexpr int kIncrements = 200;
    const auto count = [&] {
        const RegistryKey key = open()->root().CreateSubKey("Software\\Counter");
        for (int i = 0; i < kIncrements; ++i)
            key.UpdateValue("Licznik", [](const std::optional<RegistryValue>& current) {
                return RegistryValue::dword(current ? current->asDWord() + 1 : 1);
            });
    };
    EXPECT_TRUE(test::runForked(2, [&](int) { count(); }));
    EXPECT_EQ(root_.OpenSubKey("Software\\Counter")->GetValue("Licznik"), RegistryValue::dword(2 * kIncrements));
}

TEST_F(RegistryTest, NestedTransactionsCommitOrRollBackTheirOwnWork)
{
    const RegistryKey key = root_.CreateSubKey("Software\\Test");
    const std::shared_ptr<RegistryHive> other = open();
    {
        RegistryTransaction outer(key, RegistryTransaction::Mode::Write);
        key.SetValue("a", RegistryValue::dword(1));
        {
            RegistryTransaction inner(key, RegistryTransaction::Mode::Write);
            key.SetValue("b", RegistryValue::dword(2));
            // not committed: undone alone
        }
        {
            RegistryTransaction inner(key, RegistryTransaction::Mode::Write);
            key.SetValue("c", RegistryValue::dword(3));
            inner.commit();
        }
        EXPECT_FALSE(other->root().OpenSubKey("Software\\Test")->GetValue("a")) << "seen before the commit";
        outer.commit();
    }
    const RegistryKey reread = *other->root().OpenSubKey("Software\\Test");
    EXPECT_EQ(reread.GetValue("a"), RegistryValue::dword(1));
    EXPECT_FALSE(reread.GetValue("b"));
    EXPECT_EQ(reread.GetValue("c"), RegistryValue::dword(3));

    // A failure inside the outer transaction undoes everything in it.
    try {
        RegistryTransaction outer(key, RegistryTransaction::Mode::Write);
        key.SetValue("d", RegistryValue::dword(4));
        key.CreateSubKey("E").SetValue("f", RegistryValue::dword(5));
        throw RegistryError("przerwane");
    } catch (const RegistryError&) {
    }
    EXPECT_FALSE(reread.GetValue("d"));
    EXPECT_FALSE(reread.OpenSubKey("E"));
}

// Other names in the store's folder than the store itself.
std::vector<std::string> otherNamesBeside(const std::filesystem::path& store)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(store.parent_path()))
        if (entry.path() != store)
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(RegistryTest, AStoreFoundDamagedWhenOpenedIsKeptAsideAndAFreshOneMade)
{
    const Clock::Override clock(DateTime(2024, 3, 15, 9, 45, 30, DateTimeKind::Local));
    for (const test::StoreDamage& damage : test::kStoreDamages) {
        SCOPED_TRACE(damage.name);
        const test::TempDir folder;
        const std::filesystem::path store = folder / "registry.sqlite";
        RegistryHive::open(store, "HKEY_CURRENT_USER")->root().CreateSubKey("Software\\Test").SetValue(
            "v", RegistryValue::dword(1));
        damage.damage(store);
        const std::string damagedBytes = test::readFile(store);

        const RegistryKey key = RegistryHive::open(store, "HKEY_CURRENT_USER")->root().CreateSubKey("Software\\Test");
        EXPECT_FALSE(key.GetValue("v")) << "not a fresh store";
        key.SetValue("w", RegistryValue::dword(2));
        ASSERT_EQ(otherNamesBeside(store), std::vector<std::string>{"registry.sqlite.damaged-2024-03-15T09-45-30"});
        EXPECT_EQ(test::readFile(folder / "registry.sqlite.damaged-2024-03-15T09-45-30"), damagedBytes);
    }
    EXPECT_THROW(RegistryHive::open("/dev/null/registry.sqlite", "HKEY_CURRENT_USER"), RegistryError);
}

// Two holders of one store, as two processes or two hives of one process
// are, meet the damage one after the other: the first keeps the damaged
// file aside and makes a fresh store, the second joins that one instead of
// moving it aside too. Their keys go on in the fresh store.
TEST_F(RegistryTest, AStoreDamagedWhileOpenIsReplacedOnceForAllItsHolders)
{
    for (const test::StoreDamage& damage : test::kStoreDamages) {
        SCOPED_TRACE(damage.name);
        const test::TempDir folder;
        const std::filesystem::path store = folder / "registry.sqlite";
        const RegistryKey first = RegistryHive::open(store, "HKEY_CURRENT_USER")->root().CreateSubKey("A\\B");
        const RegistryKey second = RegistryHive::open(store, "HKEY_CURRENT_USER")->root().CreateSubKey("A\\B");
        first.SetValue("przed", RegistryValue::dword(0));
        damage.damage(store);

        first.SetValue("pierwszy", RegistryValue::dword(1));
        second.SetValue("drugi", RegistryValue::dword(2));
        EXPECT_EQ(second.GetValueNames(), (std::vector<std::string>{"pierwszy", "drugi"}));
        EXPECT_EQ(otherNamesBeside(store).size(), 1u);
        const auto reread = RegistryHive::open(store, "HKEY_CURRENT_USER")->root().OpenSubKey("A\\B");
        ASSERT_TRUE(reread);
        EXPECT_EQ(reread->GetValue("pierwszy"), RegistryValue::dword(1));
        EXPECT_EQ(reread->GetValue("drugi"), RegistryValue::dword(2));
    }
}

// Another process's claim on the store's write lock, made as SQLite makes
// it while it waits for the readers to finish: a write lock on its pending
// byte, past which no new reader gets. Held until the child is killed.
std::unique_ptr<test::KillableChild> claimWriteLock(const std::filesystem::path& store)
{
    auto holder = std::make_unique<test::KillableChild>([store](const std::function<void()>& ready) {
        constexpr off_t kPendingByte = 0x40000000;
        struct flock pending {};
        pending.l_type = F_WRLCK;
        pending.l_whence = SEEK_SET;
        pending.l_start = kPendingByte;
        pending.l_len = 1;
        const int file = ::open(store.c_str(), O_RDWR | O_CLOEXEC);
        if (file >= 0 && fcntl(file, F_SETLK, &pending) == 0)
            ready();
    });
    EXPECT_TRUE(holder->waitUntilReady()) << "the write lock of " << store << " was not claimed";
    return holder;
}

// Several processes meet the damage at once, each looking at the store
// again before moving it: it is kept aside once, every process goes on in
// the one fresh store, and so does a process that held the store open.
TEST(RegistryDamageTest, MetByManyProcessesAtOnceIsKeptAsideOnce)
{
    constexpr int kProcesses = 4;
    for (const test::StoreDamage& damage : test::kStoreDamages) {
        SCOPED_TRACE(damage.name);
        const test::TempDir folder;
        const std::filesystem::path store = folder / "registry.sqlite";
        const auto open = [&] { return RegistryHive::open(store, "HKEY_CURRENT_USER"); };
        const RegistryKey held = open()->root().CreateSubKey("Software\\Test");
        held.SetValue("przed", RegistryValue::dword(0));
        damage.damage(store);

        EXPECT_TRUE(test::runForked(kProcesses, [&](int index) {
            open()->root().CreateSubKey("Software\\Test").SetValue("p" + std::to_string(index),
                                                                    RegistryValue::dword(1));
        }));
        held.SetValue("trzymany", RegistryValue::dword(2));
        EXPECT_EQ(otherNamesBeside(store).size(), 1u);
        std::vector<std::string> names = open()->root().OpenSubKey("Software\\Test")->GetValueNames();
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"p0", "p1", "p2", "p3", "trzymany"}));
    }
}

// A failing disk fails a read now and then, and SQLite reports a failed
// read of a page after the first as damage. The store is whole, though:
// the call fails naming it, and it stays where it is, as it is, for the
// next call; so it does when the second look at it is locked out.
TEST(RegistryReadErrorTest, AFailedReadIsNoDamage)
{
    using Part = test::FailingSqliteRead::Part;
    // What else happens at the failing read, before the second look.
    enum class Meanwhile { Nothing, AnotherProcessClaimsTheWriteLock, TheNextReadFailsToo };
    const struct {
        const char* name;
        bool whileOpen;
        Part failing;
        Meanwhile meanwhile;
        const char* reason;
    } cases[] = {
        {"of a page, when opened", false, Part::LaterPage, Meanwhile::Nothing, "nie wykazało uszkodzenia"},
        {"of a page, while open", true, Part::LaterPage, Meanwhile::Nothing, "nie wykazało uszkodzenia"},
        {"of the header", true, Part::Header, Meanwhile::Nothing, "nie wykazało uszkodzenia"},
        {"of a page, the second look locked out", true, Part::LaterPage, Meanwhile::AnotherProcessClaimsTheWriteLock,
         "zablokowana przez inny program"},
        {"of a page, and of a page in the second look", true, Part::LaterPage, Meanwhile::TheNextReadFailsToo,
         "błąd odczytu"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempDir folder;
        const std::filesystem::path store = folder / "registry.sqlite";
        test::FailingSqliteRead disk;
        const auto open = [&] { return RegistryHive::open(store, "HKEY_CURRENT_USER"); };
        open()->root().CreateSubKey("Software\\Test").SetValue("v", RegistryValue::dword(1));
        const std::shared_ptr<RegistryHive> held = c.whileOpen ? open() : nullptr;
        // Another connection's write makes the held one read the pages again.
        open()->root().CreateSubKey("Software\\Test").SetValue("w", RegistryValue::dword(2));
        const std::string bytes = test::readFile(store);

        std::unique_ptr<test::KillableChild> writer;
        disk.failNextRead(c.failing, [&] {
            if (c.meanwhile == Meanwhile::AnotherProcessClaimsTheWriteLock)
                writer = claimWriteLock(store);
            else if (c.meanwhile == Meanwhile::TheNextReadFailsToo)
                disk.failNextRead();
        });
        try {
            if (held)
                (void)held->root().OpenSubKey("Software\\Test");
            else
                open();
            ADD_FAILURE() << "no failure";
        } catch (const RegistryDamagedError& failure) {
            ADD_FAILURE() << "taken for damage: " << failure.message();
        } catch (const RegistryError& failure) {
            EXPECT_TRUE(failure.message().starts_with("Błąd odczytu bazy rejestru " + store.string()))
                << failure.message();
            EXPECT_NE(failure.message().find(c.reason), std::string::npos) << failure.message();
        }
        writer.reset();
        EXPECT_TRUE(disk.failed()) << "no read failed";
        EXPECT_EQ(otherNamesBeside(store), std::vector<std::string>{});
        EXPECT_TRUE(test::readFile(store) == bytes) << "the store changed";

        const auto key = (held ? held : open())->root().OpenSubKey("Software\\Test");
        if (!key) {
            ADD_FAILURE() << "the settings are gone";
            continue;
        }
        EXPECT_EQ(key->GetValue("v"), RegistryValue::dword(1));
        EXPECT_EQ(key->GetValue("w"), RegistryValue::dword(2));
    }
}

// A bad sector of a failing disk fails every read of it, those of the
// second look too. Under a long value's overflow pages, or on a page of
// free space, the second look tells of a page it could not get: that is
// no damage either, and the store stays where it is, as it is.
TEST(RegistryReadErrorTest, ABadSectorThatTheSecondLookCannotReadIsNoDamage)
{
    const RegistryValue longValue = RegistryValue::binary(RegistryValue::Bytes(20'000, 0x42));
    // The number in the header's four bytes at `offset`.
    const auto headerNumber = [](const std::string& bytes, std::size_t offset) {
        std::uint32_t number = 0;
        for (std::size_t i = 0; i < 4; ++i)
            number = number << 8 | static_cast<unsigned char>(bytes[offset + i]);
        return number;
    };
    const struct {
        const char* name;
        // Leaves the bad page in the store and tells its number.
        std::function<std::uint32_t(const RegistryKey&, const std::filesystem::path& store)> prepare;
        // A call that reads the bad page.
        std::function<void(const RegistryKey&)> call;
    } cases[] = {
        {"under a long value",
         [&](const RegistryKey& key, const std::filesystem::path& store) {
             key.SetValue("długa", longValue);
             // Its last overflow page is the file's last.
             return headerNumber(test::readFile(store), 28);
         },
         [](const RegistryKey& key) { (void)key.GetValue("długa"); }},
        {"on a page of free space",
         [&](const RegistryKey& key, const std::filesystem::path& store) {
             key.SetValue("długa", longValue);
             key.DeleteValue("długa");
             // The first trunk page of the free list.
             return headerNumber(test::readFile(store), 32);
         },
         [&](const RegistryKey& key) { key.SetValue("nowa", longValue); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempDir folder;
        const std::filesystem::path store = folder / "registry.sqlite";
        const auto open = [&] { return RegistryHive::open(store, "HKEY_CURRENT_USER"); };
        const RegistryKey written = open()->root().CreateSubKey("Software\\Test");
        written.SetValue("v", RegistryValue::dword(1));
        const std::uint32_t badPage = c.prepare(written, store);
        ASSERT_GT(badPage, 1u);
        const std::string bytes = test::readFile(store);
        constexpr std::int64_t kPageSize = 4096;
        ASSERT_EQ(headerNumber(bytes, 14) & 0xFFFF, kPageSize);
        {
            test::FailingSqliteRead disk;
            disk.failEveryReadAt((badPage - 1) * kPageSize + 8);
            try {
                c.call(open()->root().CreateSubKey("Software\\Test"));
                ADD_FAILURE() << "no failure";
            } catch (const RegistryDamagedError& failure) {
                ADD_FAILURE() << "taken for damage: " << failure.message();
            } catch (const RegistryError& failure) {
                EXPECT_TRUE(failure.message().starts_with("Błąd odczytu bazy rejestru " + store.string()))
                    << failure.message();
                EXPECT_NE(failure.message().find("błąd odczytu"), std::string::npos) << failure.message();
            }
            EXPECT_TRUE(disk.failed()) << "no read failed";
        }
        EXPECT_EQ(otherNamesBeside(store), std::vector<std::string>{});
        EXPECT_TRUE(test::readFile(store) == bytes) << "the store changed";
        const auto key = open()->root().OpenSubKey("Software\\Test");
        ASSERT_TRUE(key) << "the settings are gone";
        EXPECT_EQ(key->GetValue("v"), RegistryValue::dword(1));
    }
}

// A store that a newer version of the program wrote with a newer SQLite
// is no damage: every call that needs what this SQLite cannot read or
// write fails naming the store, and the store stays as it is for the
// version that wrote it.
class NewerStoreTest : public testing::TestWithParam<test::NewerStore> {
protected:
    test::TempDir folder_;
    std::filesystem::path store_ = folder_ / "registry.sqlite";
};

TEST_P(NewerStoreTest, IsLeftAsItIsAndEveryCallThatNeedsItFailsNamingIt)
{
    const auto open = [&] { return RegistryHive::open(store_, "HKEY_CURRENT_USER"); };
    open()->root().CreateSubKey("Software\\Test").SetValue("v", RegistryValue::dword(1));
    GetParam().make(store_);
    const std::string bytes = test::readFile(store_);

    const auto expectRefused = [&](const char* what, const std::function<void()>& call) {
        try {
            call();
            ADD_FAILURE() << what << ": no failure";
        } catch (const RegistryDamagedError& failure) {
            ADD_FAILURE() << what << ": taken for damage: " << failure.message();
        } catch (const RegistryError& failure) {
            EXPECT_TRUE(failure.message().starts_with("Błąd bazy rejestru " + store_.string())) << failure.message();
            EXPECT_NE(failure.message().find("nowszą wersję programu"), std::string::npos) << failure.message();
        }
    };
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        expectRefused("a write", [&] { open()->root().CreateSubKey("Software\\Nowy"); });
        if (GetParam().readable)
            EXPECT_EQ(open()->root().OpenSubKey("Software\\Test")->GetValue("v"), RegistryValue::dword(1));
        else
            expectRefused("a read", [&] { (void)open()->root().OpenSubKey("Software\\Test"); });
    }
    EXPECT_EQ(otherNamesBeside(store_), std::vector<std::string>{});
    EXPECT_TRUE(test::readFile(store_) == bytes) << "the store changed";
}

INSTANTIATE_TEST_SUITE_P(Kinds, NewerStoreTest, testing::ValuesIn(test::kNewerStores),
                         [](const auto& parameter) { return std::string(parameter.param.name); });

// A process holds its store open for its whole life. When another program
// takes the store away, the keys of the process go on in the store that
// the path names now.
class StoreTakenAwayTest : public testing::TestWithParam<test::StoreTakenAway> {
protected:
    test::TempDir folder_;
    std::filesystem::path store_ = folder_ / "registry.sqlite";
};

TEST_P(StoreTakenAwayTest, TheKeysOfTheProcessGoOnInTheStoreAtThePath)
{
    const RegistryKey key = RegistryHive::open(store_, "HKEY_CURRENT_USER")->root().CreateSubKey("Software\\Test");
    key.SetValue("przed", RegistryValue::dword(1));
    ASSERT_TRUE(test::runForked(1, [&](int) { GetParam().takeAway(store_); }));

    key.SetValue("po", RegistryValue::dword(2));
    EXPECT_EQ(key.GetValueNames(), std::vector<std::string>{"po"});
    const auto reread = RegistryHive::open(store_, "HKEY_CURRENT_USER")->root().OpenSubKey("Software\\Test");
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->GetValue("po"), RegistryValue::dword(2));
}

INSTANTIATE_TEST_SUITE_P(Ways, StoreTakenAwayTest, testing::ValuesIn(test::kStoresTakenAway),
                         [](const auto& parameter) { return std::string(parameter.param.name); });

// A store emptied under a process that holds it may be made again in the
// same file by another process before the holder's next call: a host
// started meanwhile. The holder goes on in that store as in one the path
// names anew: its keys are found again by their names, and what the other
// process wrote stays. Its keys made first or the same keys as the holder.
TEST(StoreEmptiedTest, AHolderGoesOnInTheStoreAnotherProcessMadeInItsPlace)
{
    for (const bool otherKeysFirst : {true, false}) {
        SCOPED_TRACE(otherKeysFirst ? "other keys first" : "the same keys");
        const test::TempDir folder;
        const std::filesystem::path store = folder / "registry.sqlite";
        const auto open = [&] { return RegistryHive::open(store, "HKEY_CURRENT_USER"); };
        const RegistryKey key = open()->root().CreateSubKey("Software\\Test");
        key.SetValue("przed", RegistryValue::dword(1));
        test::emptyStore(store);
        ASSERT_TRUE(test::runForked(1, [&](int) {
            const RegistryKey root = open()->root();
            if (otherKeysFirst)
                root.CreateSubKey("Software\\Inny\\Program");
            root.CreateSubKey("Software\\Test").SetValue("drugi", RegistryValue::dword(2));
        }));

        key.SetValue("po", RegistryValue::dword(3));
        const auto reread = open()->root().OpenSubKey("Software\\Test");
        ASSERT_TRUE(reread);
        std::vector<std::string> names = reread->GetValueNames();
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"drugi", "po"}));
        if (otherKeysFirst) {
            // Where the holder's key was before, by its number.
            const auto other = open()->root().OpenSubKey("Software\\Inny");
            ASSERT_TRUE(other);
            EXPECT_EQ(other->GetValueNames(), std::vector<std::string>{});
        }
    }
}

// Put in the store's place under a process that holds it: what is no
// store fails every call naming the file, and is left as it is, until the
// user takes it away.
TEST(StoreReplacedByNoStoreTest, FailsTheCallsNamingItUntilItIsGone)
{
    const struct {
        const char* name;
        void (*replace)(const std::filesystem::path& store);
    } replacements[] = {
        {"folder", [](const std::filesystem::path& store) { std::filesystem::create_directory(store); }},
        {"link to nothing",
         [](const std::filesystem::path& store) { std::filesystem::create_symlink(store.string() + ".brak", store); }},
        {"link to a device",
         [](const std::filesystem::path& store) { std::filesystem::create_symlink("/dev/null", store); }},
        {"pipe",
         [](const std::filesystem::path& store) {
             if (mkfifo(store.c_str(), 0600) != 0)
                 throw std::runtime_error("mkfifo failed");
         }},
    };
    for (const auto& r : replacements) {
        SCOPED_TRACE(r.name);
        const test::TempDir folder;
        const std::filesystem::path store = folder / "registry.sqlite";
        const RegistryKey key = RegistryHive::open(store, "HKEY_CURRENT_USER")->root().CreateSubKey("Software\\Test");
        ASSERT_TRUE(test::runForked(1, [&](int) {
            std::filesystem::remove(store);
            r.replace(store);
        }));
        for (int attempt = 1; attempt <= 2; ++attempt) {
            try {
                key.SetValue("v", RegistryValue::dword(1));
                ADD_FAILURE() << "attempt " << attempt << ": no failure";
            } catch (const RegistryError& failure) {
                EXPECT_TRUE(failure.message().starts_with("Nie można otworzyć bazy rejestru " + store.string() + ": "))
                    << failure.message();
            }
        }
        EXPECT_EQ(otherNamesBeside(store), std::vector<std::string>{});
        std::filesystem::remove(store);
        key.SetValue("v", RegistryValue::dword(1));
        EXPECT_EQ(RegistryHive::open(store, "HKEY_CURRENT_USER")->root().OpenSubKey("Software\\Test")->GetValue("v"),
                  RegistryValue::dword(1));
    }
}

// Taken away between the hive's look at the path and the write: SQLite
// refuses to write a file that its path no longer names, and the write
// runs again in the store at the path.
TEST(StoreTakenAwayDuringAWriteTest, TheWriteRunsAgainInTheStoreAtThePath)
{
    const test::TempDir folder;
    const std::filesystem::path store = folder / "registry.sqlite";
    const RegistryKey key = RegistryHive::open(store, "HKEY_CURRENT_USER")->root().CreateSubKey("Software\\Test");
    key.SetValue("licznik", RegistryValue::dword(5));
    int runs = 0;
    key.UpdateValue("licznik", [&](const std::optional<RegistryValue>& current) {
        if (++runs == 1)
            test::moveStoreAside(store);
        return RegistryValue::dword(current ? current->asDWord() + 1 : 1);
    });
    EXPECT_EQ(runs, 2);
    const auto reread = RegistryHive::open(store, "HKEY_CURRENT_USER")->root().OpenSubKey("Software\\Test");
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->GetValue("licznik"), RegistryValue::dword(1));
}

// Under a name no earlier damaged copy has taken, a companion's included,
// and with its companions: a journal left beside the fresh store would be
// played back into it.
TEST(RegistryStoreFileTest, ADamagedFileGoesAsideWithItsCompanionsUnderAFreeName)
{
    const test::TempDir folder;
    const std::string base = "registry.sqlite.damaged-2024-03-15T09-45-30";
    folder.write(base, "wcześniej odłożona");
    folder.write(base + "-2-journal", "dziennik wcześniej odłożonej");
    const std::filesystem::path store = folder.write("registry.sqlite", "baza");
    folder.write("registry.sqlite-journal", "dziennik");
    folder.write("registry.sqlite-wal", "log");

    const DateTime now(2024, 3, 15, 9, 45, 30, 1'234'567, DateTimeKind::Local);
    EXPECT_EQ(RegistryStoreFile::moveAside(store, now), folder / (base + "-3"));
    EXPECT_EQ(otherNamesBeside(store), (std::vector<std::string>{base, base + "-2-journal", base + "-3",
                                                                 base + "-3-journal", base + "-3-wal"}));
    EXPECT_EQ(test::readFile(folder / (base + "-3")), "baza");
    EXPECT_EQ(test::readFile(folder / (base + "-3-journal")), "dziennik");
    EXPECT_EQ(test::readFile(folder / base), "wcześniej odłożona");
}

TEST_F(RegistryTest, FailuresAreToldInPolish)
{
    const auto notAFolder = folder_.write("plik", "to nie folder");
    root_.CreateSubKey("A");
    const RegistryKey readOnly = *root_.OpenSubKey("A");
    const RegistryKey doomed = root_.CreateSubKey("B");
    root_.DeleteSubKeyTree("B");
    const struct {
        const char* name;
        std::function<void()> failing;
        std::string message;
    } cases[] = {
        {"folder below a file", [&] { RegistryHive::open(notAFolder / "registry.sqlite", "HKEY_CURRENT_USER"); },
         "Nie można utworzyć folderu rejestru " + notAFolder.string() + ": część ścieżki nie jest folderem."},
        {"read-only key", [&] { readOnly.SetValue("v", RegistryValue::dword(1)); },
         "Klucz rejestru HKEY_CURRENT_USER\\A jest otwarty tylko do odczytu."},
        {"deleted key", [&] { (void)doomed.GetValue("v"); }, "Klucz rejestru HKEY_CURRENT_USER\\B został usunięty."},
        {"empty path component", [&] { root_.CreateSubKey("A\\\\B"); },
         "Nieprawidłowa ścieżka klucza rejestru \"A\\\\B\"."},
        {"value of another type", [&] { (void)RegistryValue::string("tekst").asDWord(); },
         "Wartość rejestru nie jest typu REG_DWORD."},
    };
    for (const auto& c : cases) {
        try {
            c.failing();
            ADD_FAILURE() << c.name << ": no failure";
        } catch (const RegistryError& e) {
            EXPECT_EQ(e.message(), c.message) << c.name;
        }
    }
}

TEST(CurrentUserHive, LivesInTheConfigFolder)
{
    const test::ScopedEnvironment home("HOME", "/home/jan");
    {
        const test::ScopedEnvironment xdg("XDG_CONFIG_HOME", "/tmp/konfiguracja");
        EXPECT_EQ(RegistryHive::currentUserFile(), "/tmp/konfiguracja/Tolmek/registry.sqlite");
    }
    for (const std::optional<std::string>& ignored : {std::optional<std::string>(), std::optional<std::string>(""),
                                                     std::optional<std::string>("wzgledny")}) {
        const test::ScopedEnvironment xdg("XDG_CONFIG_HOME", ignored);
        EXPECT_EQ(RegistryHive::currentUserFile(), "/home/jan/.config/Tolmek/registry.sqlite");
    }
}

// A service or a scheduled job runs without HOME: the password database
// knows the home folder.
TEST(CurrentUserHive, WithoutHomeLivesInTheHomeFolderOfThePasswordDatabase)
{
    const passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    const test::ScopedEnvironment home("HOME", std::nullopt);
    const test::ScopedEnvironment xdg("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(RegistryHive::currentUserFile(),
              std::filesystem::path(user->pw_dir) / ".config" / "Tolmek" / "registry.sqlite");
}

// Sets the process's file mode mask while it lives, so that what the store
// allows does not depend on the mask the tests were started with.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : previous_(umask(mask)) {}
    ~ScopedUmask() { umask(previous_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t previous_;
};

std::filesystem::perms modeOf(const std::filesystem::path& path)
{
    return std::filesystem::status(path).permissions();
}

// The store holds PESEL and NIP numbers, names and amounts: no other local
// user may read it, whether the store is new or was made by an earlier
// version, while the user's own configuration folder keeps its mode.
TEST(CurrentUserHive, IsPrivateToItsUser)
{
    using std::filesystem::perms;
    const ScopedUmask mask(022);
    const struct {
        const char* name;
        bool madeEarlier;
    } cases[] = {{"a new store in a new configuration folder", false}, {"a store made earlier", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempDir folder;
        const std::filesystem::path config = folder / "config";
        const std::filesystem::path store = config / "Tolmek" / "registry.sqlite";
        if (c.madeEarlier) {
            std::filesystem::create_directories(store.parent_path());
            std::filesystem::permissions(config, perms(0755));
            std::filesystem::permissions(store.parent_path(), perms(0755));
            std::ofstream(store).close();
            std::filesystem::permissions(store, perms(0644));
        }
        const test::ScopedEnvironment xdg("XDG_CONFIG_HOME", config.string());
        const RegistryKey key = RegistryHive::currentUser()->root().CreateSubKey("Software\\Test");

        EXPECT_EQ(modeOf(config), c.madeEarlier ? perms(0755) : perms(0700)) << "the configuration folder";
        EXPECT_EQ(modeOf(store.parent_path()), perms(0700));
        EXPECT_EQ(modeOf(store), perms(0600));
        // SQLite's journal exists while a write is under way.
        RegistryTransaction writing(key, RegistryTransaction::Mode::Write);
        key.SetValue("v", RegistryValue::string(std::string(10'000, 'x')));
        const std::filesystem::path journal = store.string() + "-journal";
        ASSERT_TRUE(std::filesystem::exists(journal));
        EXPECT_EQ(modeOf(journal), perms(0600));
    }
}

TEST(TolmekRegistryTest, TheComponentKeyIsCreatedInTheUsersHive)
{
    const RegistryKey key = TolmekRegistry::CurrentUserKey(TolmekRegistry::kSidrelComponentCodeId);
    EXPECT_EQ(key.Name(), "HKEY_CURRENT_USER\\Software\\Kelo\\Tolmek\\Components\\14");
    EXPECT_TRUE(key.writable());
    EXPECT_TRUE(std::filesystem::exists(RegistryHive::currentUserFile()));
    EXPECT_TRUE(RegistryHive::currentUser()->root().OpenSubKey("software\\kelo\\tolmek\\components\\14"));
}

}  // namespace
}  // namespace sidrel::ui
