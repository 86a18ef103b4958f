// One process for every browser case: its own home, registry, data and
// runtime folders, the local test CA trusted by the browser (through the
// NSS database in its home) and by the service client (SIDREL_CA_FILE),
// and Qt WebEngine kept off the network, which tests never reach.
#include "BrowserTestSupport.h"
#include "UiTestSupport.h"

#include "support/BrowserTrust.h"
#include "support/LocalServerPki.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv)
{
    static const sidrel::test::TempDir root;
    const std::filesystem::path home = root.path() / "home";
    const std::filesystem::path runtime = root.path() / "runtime";
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root.path() / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root.path() / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root.path() / "cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", sidrel::test::kBrowserFlags, 1);

    const sidrel::test::TestCa& ca = sidrel::test::LocalServerPki::shared().ca;
    sidrel::test::trustInBrowser(home, ca.certificate());
    setenv("SIDREL_CA_FILE", root.write("ca.pem", ca.certificate().certificatePem()).c_str(), 1);

    testing::InitGoogleTest(&argc, argv);
    // A death test's child runs this main afresh, with Qt's threads of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    sidrel::test::application();
    return RUN_ALL_TESTS();
}
