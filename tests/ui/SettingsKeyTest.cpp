#include "registry/RegistryHive.h"
#include "registry/RegistryKey.h"

#include "UiTestSupport.h"

#include <sidrel/sig_ui.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace sidrel::ui {
namespace {

TEST(SettingsKeyTest, TheFirstSigningCallOpensTheComponentKey)
{
    EXPECT_EQ(PodpiszPlik(0, 0, "faktura.xml", nullptr, 0), 0);
    EXPECT_EQ(test::lastErrorText(), "");
    EXPECT_TRUE(RegistryHive::currentUser()->root().OpenSubKey("Software\\Kelo\\Tolmek\\Components\\14"));
}

// Runs in a child process: the key is opened once per process. Exits with
// 0 when every signing call failed and the forwards still worked.
[[noreturn]] void signWithAnUnusableRegistry()
{
    // A configuration folder below a file cannot be made.
    setenv("XDG_CONFIG_HOME", "/dev/null/config", 1);
    const std::int32_t first = PodpiszPlik(0, 0, "faktura.xml", nullptr, 0);
    const bool named = !test::lastErrorText().empty();
    // Mending the folder does not help: the opening is not tried again.
    const char* home = std::getenv("HOME");
    setenv("XDG_CONFIG_HOME", home ? home : "/tmp", 1);
    unsigned char* block = nullptr;
    std::int32_t size = 0;
    const unsigned char document[] = "<a/>";
    const std::int32_t second = PodpiszBufor(0, 0, document, 4, &block, &size, "a.xml", 0);
    const std::int32_t forward = UstawParametryZZestawu("ParametryTolmek");
    std::exit(first == -10 && named && second == -10 && block == nullptr && forward == 1 ? 0 : 1);
}

TEST(SettingsKeyDeathTest, AKeyThatCannotBeOpenedFailsEverySigningCallOfTheProcess)
{
    EXPECT_EXIT(signWithAnUnusableRegistry(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace sidrel::ui
