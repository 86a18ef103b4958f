// The component's settings key through the signing exports, each case in a
// child process of its own where the key has not been opened yet: the first
// call that needs it, and a store that is broken, damaged, locked by another
// process or not writable.
#include "authorizingdata/DataRecordLayout.h"
#include "authorizingdata/SignerForm.h"
#include "base/Clock.h"
#include "registry/RegistryHive.h"
#include "registry/RegistryKey.h"
#include "registry/TolmekRegistry.h"

#include "ChildFindings.h"
#include "DamagedStore.h"
#include "HeldDatabaseLock.h"
#include "NewerStore.h"
#include "UiTestSupport.h"
#include "support/AuthorizingDataSamples.h"
#include "support/TempDir.h"

#include <sidrel/sig_api.h>
#include <sidrel/sig_ui.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace sidrel::ui {
namespace {

using AuthorizingData::Forms::SignerForm;
using History = RegistryCollection<::sidrel::AuthorizingData::DataRecord, AuthorizingData::DataRecordLayout>;

std::filesystem::path storeIn(const std::filesystem::path& config)
{
    return config / "Tolmek" / "registry.sqlite";
}

std::string historyPath()
{
    return TolmekRegistry::componentPath(TolmekRegistry::kSidrelComponentCodeId) + "\\" + SignerForm::kSubKeyName +
           "\\" + SignerForm::kHistoryKeyName;
}

std::optional<RegistryKey> componentKey()
{
    return RegistryHive::currentUser()->root().OpenSubKey("Software\\Kelo\\Tolmek\\Components\\14");
}

// The names in the store's folder that tell of a store moved aside.
std::vector<std::string> damagedCopies(const std::filesystem::path& store)
{
    std::vector<std::string> names;
    std::error_code missing;
    for (const auto& entry : std::filesystem::directory_iterator(store.parent_path(), missing))
        if (entry.path().filename().string().find(".damaged-") != std::string::npos)
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A call of a signing type that opens a dialog, refused for its missing
// input once the authorizing-data dialog has made its subkey: what is left
// in the last error tells whether the store let the call go on.
std::int32_t callThatNeedsTheKey()
{
    return PodpiszPlik(0, 3, "brak-pliku.xml", nullptr, 0);
}

bool isAboutTheStore(const std::string& lastError)
{
    return lastError.find("rejestr") != std::string::npos;
}

[[noreturn]] void openTheKeyByTheFirstCallThatNeedsIt(const std::filesystem::path& folder)
{
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    test::ChildFindings found;
    found.expect(PodpiszPlik(0, 0, "faktura.xml", nullptr, 0) == 0, "type 0 did not give 0");
    found.expect(test::lastErrorText().empty(), "type 0 left a last error: " + test::lastErrorText());
    found.expect(!componentKey(), "a call without a dialog opened the key");
    found.expect(callThatNeedsTheKey() == -10, "the missing input was not refused");
    found.expect(!isAboutTheStore(test::lastErrorText()), "the key failed: " + test::lastErrorText());
    found.expect(componentKey().has_value(), "the call that needs a dialog did not open the key");
    found.finish();
}

// In a child process of its own, so that no earlier call of the program
// has opened the key.
TEST(SettingsKeyTest, TheFirstSigningCallThatNeedsADialogOpensTheComponentKey)
{
    const test::TempDir folder;
    EXPECT_EXIT(openTheKeyByTheFirstCallThatNeedsIt(folder.path()), testing::ExitedWithCode(0), "");
}

// A per-user registry that cannot be used, made below the configuration
// folder `config`.
struct BrokenRegistryCase {
    const char* name;
    void (*breakIn)(const std::filesystem::path& config);

    friend std::ostream& operator<<(std::ostream& out, const BrokenRegistryCase& c) { return out << c.name; }
};

void writeFile(const std::filesystem::path& file, const std::string& content)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
}

constexpr uid_t kNobody = 65534;

void giveToNobody(const std::filesystem::path& folder)
{
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (lchown(entry.path().c_str(), kNobody, kNobody) != 0)
            throw std::runtime_error("lchown failed");
    if (chown(folder.c_str(), kNobody, kNobody) != 0)
        throw std::runtime_error("chown failed");
}

// Another local user's process cannot write what only its owner may: root
// ignores permission bits, so the child gives up root for nobody first,
// with `folder` and the program's own temporary folder (the one above
// XDG_DATA_HOME), which it removes at exit.
void becomeAnotherUserOwning(const std::filesystem::path& folder)
{
    if (geteuid() != 0)
        return;
    giveToNobody(folder);
    if (const char* data = std::getenv("XDG_DATA_HOME"))
        giveToNobody(std::filesystem::path(data).parent_path());
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
        throw std::runtime_error("cannot become nobody");
    // A changed user makes the process undumpable, and so closed to the
    // leak checker of the sanitized run.
    prctl(PR_SET_DUMPABLE, 1);
}

// Runs in a child process, where the key has not been opened yet. The
// broken registry must fail exactly the calls that need it, each time with
// a message naming its file, stay where it is, and the mended one must be
// opened by the next call.
[[noreturn]] void signThroughABrokenRegistry(const BrokenRegistryCase& c, const std::filesystem::path& folder)
{
    const std::filesystem::path config = folder / "config";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    c.breakIn(config);
    const std::string file = storeIn(config).string();
    test::ChildFindings found;

    // A signing type without a dialog gives its own result.
    found.expect(PodpiszPlik(0, 0, "faktura.xml", nullptr, 0) == 0, "type 0 did not give 0");
    found.expect(test::lastErrorText().empty(), "type 0 left a last error: " + test::lastErrorText());
    unsigned char* block = nullptr;
    std::int32_t size = -1;
    const unsigned char document[] = "<a/>";
    found.expect(PodpiszBufor(0, 0, document, 4, &block, &size, "a.xml", 0) == 0 && !block && size == 0,
                 "type 0 of a buffer did not give 0");

    // Every call that needs the key tries to open it and says why it cannot.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        const std::int32_t result = callThatNeedsTheKey();
        const std::string text = test::lastErrorText();
        found.expect(result == -10, "attempt " + std::to_string(attempt) + " gave " + std::to_string(result));
        found.expect(text.starts_with("Nie można otworzyć rejestru ustawień użytkownika " + file),
                     "attempt " + std::to_string(attempt) + " said: " + text);
    }
    found.expect(damagedCopies(file).empty(), "a store that is not damaged was moved aside");
    found.expect(UstawParametryZZestawu("ParametryTolmek") == 1, "a forward failed");

    // Mended, the registry is opened by the next call.
    std::filesystem::remove_all(config);
    const std::int32_t mended = callThatNeedsTheKey();
    found.expect(mended == -10 && !isAboutTheStore(test::lastErrorText()),
                 "after mending: " + std::to_string(mended) + " " + test::lastErrorText());
    found.expect(componentKey().has_value(), "the component key was not made");
    found.finish();
}

class BrokenRegistryDeathTest : public testing::TestWithParam<BrokenRegistryCase> {
protected:
    test::TempDir folder_;
};

TEST_P(BrokenRegistryDeathTest, FailsOnlyTheCallsThatNeedItUntilItIsMended)
{
    EXPECT_EXIT(signThroughABrokenRegistry(GetParam(), folder_.path()), testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, BrokenRegistryDeathTest,
    testing::Values(
        // The configuration folder cannot be made: a file has its name.
        BrokenRegistryCase{"ConfigFolderIsAFile",
                           [](const std::filesystem::path& config) { writeFile(config, "plik"); }},
        BrokenRegistryCase{"DatabaseIsAFolder",
                           [](const std::filesystem::path& config) {
                               std::filesystem::create_directories(storeIn(config));
                           }},
        // A store of the user that this process may only read.
        BrokenRegistryCase{"StoreIsReadOnly",
                           [](const std::filesystem::path& config) {
                               RegistryHive::open(storeIn(config), "HKEY_CURRENT_USER");
                               std::filesystem::permissions(storeIn(config), std::filesystem::perms::owner_read);
                               becomeAnotherUserOwning(config.parent_path());
                           }}),
    [](const auto& parameter) { return std::string(parameter.param.name); });

// Signs a declaration through the export with authorizing data typed into
// the dialog, which stores them in the history.
std::int32_t signWithAuthorizingData()
{
    test::application();
    test::whenShown<SignerForm>([](SignerForm& form) {
        QTest::keyClicks(&form.editIdentyfikator(), "44051401458");
        QTest::keyClicks(&form.editPierwszeImie(), "Jan");
        QTest::keyClicks(&form.editNazwisko(), "Kowalski");
        test::click(&form.buttonSign());
    });
    const std::string declaration = test::taxDeclaration();
    unsigned char* block = nullptr;
    std::int32_t size = 0;
    const std::int32_t result =
        PodpiszBufor(0, 3, reinterpret_cast<const unsigned char*>(declaration.data()),
                     static_cast<std::int32_t>(declaration.size()), &block, &size, "pit37.xml", 0);
    LocalFree(block);
    return result;
}

std::vector<std::string> storedIdentifiers(const std::filesystem::path& store)
{
    const History history(RegistryHive::open(store, "HKEY_CURRENT_USER")->root().CreateSubKey(historyPath()));
    std::vector<std::string> identifiers;
    for (std::size_t i = 0; i < history.Count(); ++i)
        identifiers.push_back(history[i]->Identyfikator().value_or(""));
    return identifiers;
}

// Runs in a child process. The store is damaged before the first call and
// again while the process holds it open; each time the call must sign, the
// damaged file must be kept aside under a name of its own, and the history
// must go on in a fresh store.
[[noreturn]] void signOverADamagedStore(const test::StoreDamage& damage, const std::filesystem::path& folder)
{
    const std::filesystem::path config = folder / "config";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const Clock::Override clock(DateTime(2024, 3, 15, 9, 45, 30, DateTimeKind::Local));
    const std::filesystem::path store = storeIn(config);
    {
        History earlier(RegistryHive::open(store, "HKEY_CURRENT_USER")->root().CreateSubKey(historyPath()));
        for (const char* identifier : {"5260250274", "02270803624"}) {
            auto record = std::make_shared<::sidrel::AuthorizingData::DataRecord>();
            record->setIdentyfikator(identifier);
            earlier.Add(record);
        }
    }
    test::ChildFindings found;
    std::vector<std::string> kept;
    for (const char* when : {"before the first call", "while the process holds it open"}) {
        damage.damage(store);
        const std::string damagedBytes = test::readFile(store);
        const std::int32_t result = signWithAuthorizingData();
        found.expect(result == 1, std::string(when) + ": the call gave " + std::to_string(result) + " " +
                                      test::lastErrorText());
        kept.push_back(kept.empty() ? "registry.sqlite.damaged-2024-03-15T09-45-30"
                                    : "registry.sqlite.damaged-2024-03-15T09-45-30-2");
        found.expect(damagedCopies(store) == kept, std::string(when) + ": not kept as " + kept.back());
        found.expect(std::filesystem::exists(store.parent_path() / kept.back()) &&
                         test::readFile(store.parent_path() / kept.back()) == damagedBytes,
                     std::string(when) + ": the damaged store was not kept as it was");
        found.expect(storedIdentifiers(store) == std::vector<std::string>{"44051401458"},
                     std::string(when) + ": the fresh store does not hold the signing");
    }
    found.finish();
}

class DamagedStoreDeathTest : public testing::TestWithParam<test::StoreDamage> {
protected:
    test::TempDir folder_;
};

TEST_P(DamagedStoreDeathTest, IsKeptAsideAndTheCallSignsWithAFreshStore)
{
    EXPECT_EXIT(signOverADamagedStore(GetParam(), folder_.path()), testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Kinds, DamagedStoreDeathTest, testing::ValuesIn(test::kStoreDamages),
                         [](const auto& parameter) { return std::string(parameter.param.name); });

// Runs in a child process, where the key has not been opened yet. A store
// of a newer version of the program fails every call that needs it, with
// a message naming it, and stays as it is.
[[noreturn]] void signOverANewerStore(const test::NewerStore& newer, const std::filesystem::path& folder)
{
    const std::filesystem::path config = folder / "config";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const std::filesystem::path store = storeIn(config);
    RegistryHive::open(store, "HKEY_CURRENT_USER");
    newer.make(store);
    const std::string bytes = test::readFile(store);
    test::ChildFindings found;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        const std::int32_t result = callThatNeedsTheKey();
        const std::string text = test::lastErrorText();
        found.expect(result == -10, "attempt " + std::to_string(attempt) + " gave " + std::to_string(result));
        found.expect(text.find(store.string()) != std::string::npos &&
                         text.find("nowszą wersję programu") != std::string::npos,
                     "attempt " + std::to_string(attempt) + " said: " + text);
    }
    found.expect(damagedCopies(store).empty(), "the store was moved aside");
    found.expect(test::readFile(store) == bytes, "the store changed");
    found.finish();
}

class NewerStoreDeathTest : public testing::TestWithParam<test::NewerStore> {
protected:
    test::TempDir folder_;
};

TEST_P(NewerStoreDeathTest, FailsTheCallsNamingItAndStaysAsItIs)
{
    EXPECT_EXIT(signOverANewerStore(GetParam(), folder_.path()), testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Kinds, NewerStoreDeathTest, testing::ValuesIn(test::kNewerStores),
                         [](const auto& parameter) { return std::string(parameter.param.name); });

// Runs in a child process. Another process holds the store's lock for a
// call that opens it and for one of a process that opened it earlier.
[[noreturn]] void signWhileAnotherProcessHoldsTheStore(bool openedEarlier, const std::filesystem::path& folder)
{
    const std::filesystem::path config = folder / "config";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const std::filesystem::path store = storeIn(config);
    test::ChildFindings found;
    if (openedEarlier) {
        found.expect(callThatNeedsTheKey() == -10 && !isAboutTheStore(test::lastErrorText()),
                     "the first call failed: " + test::lastErrorText());
    } else {
        RegistryHive::open(store, "HKEY_CURRENT_USER");
    }
    {
        const test::HeldDatabaseLock lock(store);
        const auto started = std::chrono::steady_clock::now();
        const std::int32_t result = callThatNeedsTheKey();
        const auto waited = std::chrono::steady_clock::now() - started;
        const std::string text = test::lastErrorText();
        found.expect(result == -10, "the call gave " + std::to_string(result));
        found.expect(text.find(store.string()) != std::string::npos &&
                         text.find("zablokowana przez inny program") != std::string::npos,
                     "the message does not name the locked store: " + text);
        // Only a call that waits as long as it used to, or for ever, fails here.
        found.expect(waited < std::chrono::seconds(20), "the call waited for the lock too long");
    }
    found.expect(callThatNeedsTheKey() == -10 && !isAboutTheStore(test::lastErrorText()),
                 "the store let go was not used: " + test::lastErrorText());
    found.expect(damagedCopies(store).empty(), "a locked store was moved aside");
    found.finish();
}

class LockedStoreDeathTest : public testing::TestWithParam<bool> {
protected:
    test::TempDir folder_;
};

TEST_P(LockedStoreDeathTest, FailsTheCallSoonWithAMessageNamingTheStore)
{
    EXPECT_EXIT(signWhileAnotherProcessHoldsTheStore(GetParam(), folder_.path()), testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Calls, LockedStoreDeathTest, testing::Bool(), [](const auto& parameter) {
    return std::string(parameter.param ? "OfAProcessThatOpenedItEarlier" : "ThatOpensIt");
});

}  // namespace
}  // namespace sidrel::ui
