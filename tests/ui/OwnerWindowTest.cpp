/*
 * Tests NativeHandle::applyTo on a DialogBase. A zero handle leaves the dialog application-modal
 * with no transient parent. On X11, a shown host widget's window becomes the dialog's transient
 * parent, and the dialog still runs to Accepted.
 */
#include "exports/NativeHandle.h"
#include "forms/DialogBase.h"

#include "UiTestSupport.h"

#include <QGuiApplication>
#include <QWindow>

#include <gtest/gtest.h>

namespace sidrel::ui {
namespace {

TEST(OwnerWindowTest, WithoutAnOwnerTheDialogIsJustModal)
{
    test::application();
    DialogBase dialog;
    NativeHandle(0).applyTo(dialog);
    EXPECT_EQ(dialog.windowModality(), Qt::ApplicationModal);
    // winId creates the native window, so windowHandle is not null when it is checked.
    dialog.winId();
    EXPECT_EQ(dialog.windowHandle()->transientParent(), nullptr);
}

// Runs under Xvfb (ctest: UiXcb.OwnerWindow); skipped on other platforms.
TEST(OwnerWindowXcbTest, OnX11TheDialogIsTransientForTheHostsWindow)
{
    test::application();
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server";
    QWidget host;
    host.setWindowTitle(QStringLiteral("Host"));
    host.show();
    const auto id = static_cast<std::int32_t>(host.winId());

    DialogBase dialog;
    NativeHandle(id).applyTo(dialog);
    EXPECT_EQ(dialog.windowModality(), Qt::ApplicationModal);
    ASSERT_NE(dialog.windowHandle(), nullptr);
    ASSERT_NE(dialog.windowHandle()->transientParent(), nullptr);
    EXPECT_EQ(dialog.windowHandle()->transientParent()->winId(), host.winId());

    test::whenShown<DialogBase>([](DialogBase& shown) { shown.accept(); });
    EXPECT_EQ(dialog.run(), QDialog::Accepted);
}

}  // namespace
}  // namespace sidrel::ui
