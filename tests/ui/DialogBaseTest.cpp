/*
 * Tests that an exception thrown while a dialog runs ends its loop and comes out of run(). The
 * cases are a button slot wrapped by guardedSlot, an overridden key handler, and a step passed to
 * defer. FailingDialog supplies each failing path, and test::whenShown queues the action to
 * perform once the dialog is shown. The last test checks that only the first of two failures
 * leaves run() and that the same dialog then still ends with Accepted and with Rejected.
 */
#include "forms/DialogBase.h"

#include "UiTestSupport.h"
#include "signing/SignerException.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace sidrel::ui {
namespace {

// A dialog whose handlers fail on request.
class FailingDialog : public DialogBase {
public:
    FailingDialog() : button(new QPushButton(QStringLiteral("Podpisz"), this))
    {
        // The SignerException thrown in this wrapped slot is expected to come out of run() with
        // its message intact, as the first test checks.
        connect(button, &QPushButton::clicked, this,
                guardedSlot([] { throw SignerException("Błąd w obsłudze przycisku"); }));
    }

    void failLater(std::exception_ptr failure)
    {
        // The exception_ptr is captured by value, so the deferred step rethrows the same failure
        // whenever it runs; the third test expects it to arrive wrapped in an InvocationError.
        defer([failure] { std::rethrow_exception(failure); });
    }

    QPushButton* button;
    bool failOnKey = false;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // HttpError differs from the click's SignerException, so the last test can tell which of
        // the two failures left run().
        if (failOnKey)
            throw HttpError("Błąd w obsłudze klawisza");
        DialogBase::keyPressEvent(event);
    }
};

class DialogBaseTest : public testing::Test {
protected:
    void SetUp() override { test::application(); }
};

TEST_F(DialogBaseTest, AFailureInAHandlerEndsTheLoopAndLeavesRun)
{
    FailingDialog dialog;
    test::whenShown<FailingDialog>([](FailingDialog& shown) { QTest::mouseClick(shown.button, Qt::LeftButton); });
    try {
        dialog.run();
        FAIL() << "the failure did not leave run()";
    } catch (const SignerException& failure) {
        EXPECT_STREQ(failure.what(), "Błąd w obsłudze przycisku");
    }
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(DialogBaseTest, AFailureInAnOverriddenEventHandlerLeavesRun)
{
    FailingDialog dialog;
    dialog.failOnKey = true;
    test::whenShown<FailingDialog>([](FailingDialog& shown) { QTest::keyClick(&shown, Qt::Key_A); });
    EXPECT_THROW(dialog.run(), HttpError);
}

TEST_F(DialogBaseTest, ADeferredStepDeliversItsFailureWrapped)
{
    FailingDialog dialog;
    dialog.failLater(std::make_exception_ptr(SignerException("później")));
    try {
        dialog.run();
        FAIL() << "the failure did not leave run()";
    } catch (const InvocationError& failure) {
        ASSERT_TRUE(failure.inner());
        EXPECT_THROW(std::rethrow_exception(failure.inner()), SignerException);
    }
}

TEST_F(DialogBaseTest, TheFirstFailureWinsAndTheDialogCanRunAgain)
{
    FailingDialog dialog;
    test::whenShown<FailingDialog>([](FailingDialog& shown) {
        QTest::mouseClick(shown.button, Qt::LeftButton);
        // failOnKey is set only after the click has already failed, so the key press is a second
        // failure; run() must still throw the click's SignerException rather than HttpError.
        shown.failOnKey = true;
        QTest::keyClick(&shown, Qt::Key_A);
    });
    EXPECT_THROW(dialog.run(), SignerException);
    // Cleared so the next two runs end by accept and reject alone, showing that the dialog is
    // reusable after a failure.
    dialog.failOnKey = false;

    test::whenShown<FailingDialog>([](FailingDialog& shown) { shown.accept(); });
    EXPECT_EQ(dialog.run(), QDialog::Accepted);
    test::whenShown<FailingDialog>([](FailingDialog& shown) { shown.reject(); });
    EXPECT_EQ(dialog.run(), QDialog::Rejected);
}

}  // namespace
}  // namespace sidrel::ui
