/*
 * Checks that the home, data and configuration folders come from HOME and the XDG variables when
 * these hold usable values. Otherwise they come from the password database entry of the current
 * user. Every mix of an unset, empty or set HOME with unset, empty, relative and absolute XDG
 * values is tried, each under its own trace.
 */
#include "base/UserFolders.h"

#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace sidrel {
namespace {

// Every folder of the user, with HOME set and with a process that has no
// HOME (a service, a scheduled job), which the password database serves.
TEST(UserFoldersTest, FollowTheXdgVariablesElseTheHomeFolder)
{
    // pw_dir of this entry is the home expected whenever HOME is unset or empty.
    const passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    const struct {
        const char* variable;
        std::function<std::filesystem::path()> folder;
        const char* belowHome;
    } folders[] = {
        {"XDG_DATA_HOME", UserFolders::dataHome, ".local/share"},
        {"XDG_CONFIG_HOME", UserFolders::configHome, ".config"},
    };
    const struct {
        std::optional<std::string> home;
        std::filesystem::path expectedHome;
    } homes[] = {
        {"/home/jan", "/home/jan"},
        {std::nullopt, user->pw_dir},
        {"", user->pw_dir},
    };
    for (const auto& [home, expectedHome] : homes) {
        SCOPED_TRACE("HOME " + home.value_or("(unset)"));
        const test::ScopedEnvironment homeVariable("HOME", home);
        EXPECT_EQ(UserFolders::home(), expectedHome);
        for (const auto& [variable, folder, belowHome] : folders) {
            SCOPED_TRACE(variable);
            // Unset, empty and relative values ("wzgledny" has no leading slash) are all passed
            // over, leaving the folder below the expected home.
            for (const std::optional<std::string>& ignored : {std::optional<std::string>(),
                                                              std::optional<std::string>(""),
                                                              std::optional<std::string>("wzgledny")}) {
                const test::ScopedEnvironment unset(variable, ignored);
                EXPECT_EQ(folder(), expectedHome / belowHome);
            }
            // Only an absolute value is taken as it stands, whatever HOME holds.
            const test::ScopedEnvironment set(variable, "/srv/uzytkownik");
            EXPECT_EQ(folder(), "/srv/uzytkownik");
        }
    }
}

}  // namespace
}  // namespace sidrel
