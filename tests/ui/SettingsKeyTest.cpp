#include "registry/RegistryHive.h"
#include "registry/RegistryKey.h"

#include "ChildFindings.h"
#include "UiTestSupport.h"
#include "support/TempDir.h"

#include <sidrel/sig_ui.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>

namespace sidrel::ui {
namespace {

std::optional<RegistryKey> componentKey()
{
    return RegistryHive::currentUser()->root().OpenSubKey("Software\\Kelo\\Tolmek\\Components\\14");
}

[[noreturn]] void openTheKeyByTheFirstCallThatNeedsIt(const std::filesystem::path& folder)
{
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    test::ChildFindings found;
    found.expect(PodpiszPlik(0, 0, "faktura.xml", nullptr, 0) == 0, "type 0 did not give 0");
    found.expect(test::lastErrorText().empty(), "type 0 left a last error: " + test::lastErrorText());
    found.expect(!componentKey(), "a call without a dialog opened the key");
    // The qualified dialog's core then refuses the missing input.
    found.expect(PodpiszPlik(0, 1, "brak-pliku.xml", nullptr, 0) == -10, "the missing input was not refused");
    found.expect(componentKey().has_value(), "the call that needs a dialog did not open the key");
    found.finish(folder);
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

// Runs in a child process, where the key has not been opened yet. Exits
// with 0 when the broken registry failed exactly the calls that need it,
// each time with a message naming its file, and the mended one was opened
// by the next call; otherwise says on stderr what went wrong.
[[noreturn]] void signThroughABrokenRegistry(const BrokenRegistryCase& c, const std::filesystem::path& config)
{
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    c.breakIn(config);
    const std::string file = (config / "Tolmek" / "registry.sqlite").string();
    std::string faults;
    const auto expect = [&faults](bool holds, const std::string& what) {
        if (!holds)
            faults += what + "\n";
    };

    // A signing type without a dialog gives its own result.
    expect(PodpiszPlik(0, 0, "faktura.xml", nullptr, 0) == 0, "type 0 did not give 0");
    expect(test::lastErrorText().empty(), "type 0 left a last error: " + test::lastErrorText());
    unsigned char* block = nullptr;
    std::int32_t size = -1;
    const unsigned char document[] = "<a/>";
    expect(PodpiszBufor(0, 0, document, 4, &block, &size, "a.xml", 0) == 0 && !block && size == 0,
           "type 0 of a buffer did not give 0");

    // Every call that needs the key tries to open it and says why it cannot.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        const std::int32_t result = PodpiszPlik(0, 1, "faktura.xml", nullptr, 0);
        const std::string text = test::lastErrorText();
        expect(result == -10, "attempt " + std::to_string(attempt) + " gave " + std::to_string(result));
        expect(text.starts_with("Nie można otworzyć rejestru ustawień użytkownika " + file),
               "attempt " + std::to_string(attempt) + " said: " + text);
    }
    expect(UstawParametryZZestawu("ParametryTolmek") == 1, "a forward failed");

    // Mended, the registry is opened by the next call.
    std::filesystem::remove_all(config);
    const std::int32_t mended = PodpiszPlik(0, 1, "brak-pliku.xml", nullptr, 0);
    expect(mended == -10 && test::lastErrorText().find("rejestru") == std::string::npos,
           "after mending: " + std::to_string(mended) + " " + test::lastErrorText());
    expect(componentKey().has_value(), "the component key was not made");

    std::fputs(faults.c_str(), stderr);
    std::exit(faults.empty() ? 0 : 1);
}

class BrokenRegistryDeathTest : public testing::TestWithParam<BrokenRegistryCase> {
protected:
    test::TempDir folder_;
};

TEST_P(BrokenRegistryDeathTest, FailsOnlyTheCallsThatNeedItUntilItIsMended)
{
    EXPECT_EXIT(signThroughABrokenRegistry(GetParam(), folder_ / "config"), testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, BrokenRegistryDeathTest,
    testing::Values(
        BrokenRegistryCase{"CorruptFile",
                           [](const std::filesystem::path& config) {
                               std::string garbage;
                               for (int line = 0; line < 200; ++line)
                                   garbage += "To nie jest baza danych rejestru.\n";
                               writeFile(config / "Tolmek" / "registry.sqlite", garbage);
                           }},
        // The configuration folder cannot be made: a file has its name.
        BrokenRegistryCase{"ConfigFolderIsAFile",
                           [](const std::filesystem::path& config) { writeFile(config, "plik"); }},
        BrokenRegistryCase{"DatabaseIsAFolder",
                           [](const std::filesystem::path& config) {
                               std::filesystem::create_directories(config / "Tolmek" / "registry.sqlite");
                           }}),
    [](const auto& parameter) { return std::string(parameter.param.name); });

}  // namespace
}  // namespace sidrel::ui
