#include "startup/GuiApplication.h"

#include "base/Error.h"

#include "UiTestSupport.h"

#include <QApplication>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>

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
    } catch (const InvalidOperationError&) {
        std::exit(0);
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
    } catch (const InvalidOperationError&) {
        std::exit(0);
    }
    std::exit(1);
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

}  // namespace
}  // namespace sidrel::ui
