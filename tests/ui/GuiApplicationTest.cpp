#include "startup/GuiApplication.h"

#include "base/Error.h"

#include "UiTestSupport.h"

#include <QApplication>
#include <QCoreApplication>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace sidrel::ui {
namespace {

// Each case runs in a child process of its own (a process has one
// application) and exits with 0 when it holds.

[[noreturn]] void withoutHostApplication()
{
    const bool none = QCoreApplication::instance() == nullptr;
    QApplication& first = ensureApplication();
    QApplication& second = ensureApplication();
    const bool shared = QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts);
    std::exit(none && &first == &second && QCoreApplication::instance() == &first && shared ? 0 : 1);
}

[[noreturn]] void withHostApplication()
{
    int argc = 1;
    char name[] = "host";
    char* argv[] = {name, nullptr};
    QApplication host(argc, argv);
    std::exit(&ensureApplication() == &host ? 0 : 1);
}

// A host that loaded the library before it made its application, without
// asking for shared OpenGL contexts: Qt WebEngine, which the library
// brings, has them shared by the time the application exists.
[[noreturn]] void withHostApplicationNotSharingContexts()
{
    int argc = 1;
    char name[] = "host";
    char* argv[] = {name, nullptr};
    const bool sharedBefore = QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication host(argc, argv);
    ensureApplication();
    std::exit(!sharedBefore && QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts) ? 0 : 1);
}

[[noreturn]] void withCoreApplicationOnly()
{
    int argc = 1;
    char name[] = "host";
    char* argv[] = {name, nullptr};
    QCoreApplication host(argc, argv);
    try {
        ensureApplication();
    } catch (const InvalidOperationError& e) {
        std::exit(e.message().rfind("Program działa z aplikacją Qt bez okien", 0) == 0 ? 0 : 2);
    }
    std::exit(1);
}

[[noreturn]] void withoutDisplay()
{
    unsetenv("QT_QPA_PLATFORM");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    try {
        ensureApplication();
    } catch (const InvalidOperationError& e) {
        std::exit(e.message().rfind("Brak ekranu", 0) == 0 ? 0 : 2);
    }
    std::exit(1);
}

// A host's C locale before and after the library makes its application: the
// host's own numbers must read and print as they did.
[[noreturn]] void keepsTheHostsCLocale(const char* hostLocale)
{
    setenv("LC_ALL", "pl_PL.UTF-8", 1);
    if (!std::setlocale(LC_ALL, hostLocale))
        std::exit(2);
    const std::string before = std::setlocale(LC_ALL, nullptr);
    ensureApplication();
    const bool same = before == std::setlocale(LC_ALL, nullptr);
    const char* expected = std::strcmp(hostLocale, "C") == 0 ? "1.5" : "1,5";
    char printed[16];
    std::snprintf(printed, sizeof printed, "%.1f", 1.5);
    const bool reads = std::strtod(expected, nullptr) == 1.5;
    std::exit(same && reads && std::strcmp(printed, expected) == 0 ? 0 : 1);
}

// Qt's own complaints (here about a missing XDG_RUNTIME_DIR) are not the
// host's to read.
[[noreturn]] void warnsNothingOnTheHostsStandardError()
{
    unsetenv("XDG_RUNTIME_DIR");
    ensureApplication();
    qWarning("a warning of the library's application");
    std::exit(0);
}

TEST(GuiApplicationDeathTest, AHostWithoutQtGetsOneApplicationOnItsThread)
{
    EXPECT_EXIT(withoutHostApplication(), testing::ExitedWithCode(0), "");
}

TEST(GuiApplicationDeathTest, AHostWithItsOwnApplicationKeepsIt)
{
    EXPECT_EXIT(withHostApplication(), testing::ExitedWithCode(0), "");
}

TEST(GuiApplicationDeathTest, TheBrowserGetsSharedContextsInAHostsOwnApplication)
{
    EXPECT_EXIT(withHostApplicationNotSharingContexts(), testing::ExitedWithCode(0), "");
}

TEST(GuiApplicationDeathTest, AnApplicationWithoutWidgetsIsRefused)
{
    EXPECT_EXIT(withCoreApplicationOnly(), testing::ExitedWithCode(0), "");
}

TEST(GuiApplicationDeathTest, NoDisplayIsAFailureNotAnAbort)
{
    EXPECT_EXIT(withoutDisplay(), testing::ExitedWithCode(0), "");
}

TEST(GuiApplicationDeathTest, TheHostsCLocaleOutlivesTheApplication)
{
    EXPECT_EXIT(keepsTheHostsCLocale("C"), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(keepsTheHostsCLocale("pl_PL.UTF-8"), testing::ExitedWithCode(0), "");
}

TEST(GuiApplicationDeathTest, QtMessagesOfTheOwnApplicationStayOffStandardError)
{
    EXPECT_EXIT(warnsNothingOnTheHostsStandardError(), testing::ExitedWithCode(0),
                testing::Not(testing::AnyOf(testing::HasSubstr("XDG_RUNTIME_DIR"),
                                            testing::HasSubstr("library's application"))));
}

}  // namespace
}  // namespace sidrel::ui
