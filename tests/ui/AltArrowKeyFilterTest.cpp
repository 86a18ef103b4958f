/*
 * Checks that AltArrowKeyFilter, installed on a content widget, keeps Alt+Left and Alt+Right from
 * both the widget and the window shortcuts bound to them, while every other key gets through. Each
 * parameter case is a list of strokes sent to the window handle. The test tracks the held
 * modifiers the way a windowing system would. It then compares the presses the widget recorded,
 * checks that the shortcut count stayed at zero, and checks that the filter reports Alt released.
 */
#include "browser/AltArrowKeyFilter.h"

#include "UiTestSupport.h"

#include <QKeyEvent>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace sidrel::ui {
namespace {

// Stands for the browser's content widget: it records the keys other than
// Alt that it gets (QTest presses a modifier again with each key it holds).
class KeyRecorder : public QWidget {
public:
    // Strong focus lets setFocus give this widget the keyboard, so strokes sent to the window
    // handle reach it.
    KeyRecorder() { setFocusPolicy(Qt::StrongFocus); }

    std::vector<int> pressed;
    std::vector<int> released;

protected:
    void keyPressEvent(QKeyEvent* event) override { record(pressed, event); }
    void keyReleaseEvent(QKeyEvent* event) override { record(released, event); }

private:
    // Only non-Alt key codes are kept, so each case lists just the keys it expects.
    static void record(std::vector<int>& keys, const QKeyEvent* event)
    {
        if (event->key() != Qt::Key_Alt)
            keys.push_back(event->key());
    }
};

struct Stroke {
    bool press;
    Qt::Key key;
};

struct KeyCase {
    const char* name;
    std::vector<Stroke> strokes;
    // The presses other than Alt that reach the content widget.
    std::vector<int> reaching;
};

class AltArrowKeyFilterTest : public testing::TestWithParam<KeyCase> {};

TEST_P(AltArrowKeyFilterTest, OnlyTheHistoryKeysAreSwallowed)
{
    const KeyCase& c = GetParam();
    test::application();
    QWidget window;
    auto* content = new KeyRecorder;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(content);
    AltArrowKeyFilter filter;
    content->installEventFilter(&filter);
    // Shortcuts on the window for the two history keys; a swallowed key must trigger neither, so
    // the count must stay zero.
    int shortcuts = 0;
    for (const QKeySequence& sequence : {QKeySequence(Qt::ALT | Qt::Key_Left), QKeySequence(Qt::ALT | Qt::Key_Right)})
        QObject::connect(new QShortcut(sequence, &window), &QShortcut::activated, [&] { ++shortcuts; });
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    content->setFocus();

    // Through the window, as the windowing system delivers them.
    Qt::KeyboardModifiers held;
    // Alt's own press goes out before AltModifier is added and its release after it is removed, so
    // only the keys pressed in between carry the modifier. In LeftAfterAltWasReleased, for
    // example, the Left press carries no modifier and must reach the widget.
    for (const Stroke& stroke : c.strokes) {
        if (stroke.key == Qt::Key_Alt && !stroke.press)
            held &= ~Qt::AltModifier;
        if (stroke.press)
            QTest::keyPress(window.windowHandle(), stroke.key, held);
        else
            QTest::keyRelease(window.windowHandle(), stroke.key, held);
        if (stroke.key == Qt::Key_Alt && stroke.press)
            held |= Qt::AltModifier;
    }

    // Only presses are compared; the recorded releases are not checked.
    EXPECT_EQ(content->pressed, c.reaching);
    EXPECT_EQ(shortcuts, 0);
    // No case ends with Alt held, so after each case the filter must have cleared its Alt state.
    EXPECT_FALSE(filter.altKeyPressed());
}

// AltRightHeldDown presses Right twice, as auto-repeat does; the last argument names each instance
// after its case.
INSTANTIATE_TEST_SUITE_P(
    Strokes, AltArrowKeyFilterTest,
    testing::Values(
        KeyCase{"AltLeft",
                {{true, Qt::Key_Alt}, {true, Qt::Key_Left}, {false, Qt::Key_Left}, {false, Qt::Key_Alt}},
                {}},
        KeyCase{"AltRightHeldDown",
                {{true, Qt::Key_Alt}, {true, Qt::Key_Right}, {true, Qt::Key_Right}, {false, Qt::Key_Right},
                 {false, Qt::Key_Alt}},
                {}},
        KeyCase{"ArrowsAlone",
                {{true, Qt::Key_Left}, {false, Qt::Key_Left}, {true, Qt::Key_Right}, {false, Qt::Key_Right}},
                {Qt::Key_Left, Qt::Key_Right}},
        KeyCase{"LeftAfterAltWasReleased",
                {{true, Qt::Key_Alt}, {false, Qt::Key_Alt}, {true, Qt::Key_Left}, {false, Qt::Key_Left}},
                {Qt::Key_Left}},
        KeyCase{"OtherKeysWithAlt",
                {{true, Qt::Key_Alt}, {true, Qt::Key_Up}, {false, Qt::Key_Up}, {true, Qt::Key_D}, {false, Qt::Key_D},
                 {false, Qt::Key_Alt}},
                {Qt::Key_Up, Qt::Key_D}}),
    [](const auto& parameter) { return std::string(parameter.param.name); });

}  // namespace
}  // namespace sidrel::ui
