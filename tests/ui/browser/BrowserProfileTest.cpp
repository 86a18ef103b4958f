// The browser's profile on a real Qt WebEngine.
#include "browser/BrowserProfile.h"

#include "support/TempDir.h"

#include <QString>

#include <gtest/gtest.h>

#include <filesystem>

namespace sidrel::ui {
namespace {

TEST(BrowserProfileTest, ACookieDatabaseLeftInItsFolderIsRemovedBeforeTheBrowserUsesIt)
{
    const test::TempDir folder;
    // As an earlier version left it: a session cookie in plain text.
    for (const char* name : {"Cookies", "Cookies-journal"})
        folder.write(name, std::string("SQLite format 3") + '\0' + "JSESSIONID sesja-0d6f2b9a");
    folder.write("Preferences", "{}");

    BrowserProfile::inFolder(QString::fromStdString(folder.path().string()));

    EXPECT_FALSE(std::filesystem::exists(folder / "Cookies"));
    EXPECT_FALSE(std::filesystem::exists(folder / "Cookies-journal"));
    EXPECT_TRUE(std::filesystem::exists(folder / "Preferences"));
}

}  // namespace
}  // namespace sidrel::ui
