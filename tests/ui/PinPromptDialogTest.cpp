#include "forms/PinPromptDialog.h"

#include "UiTestSupport.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string_view>

namespace sidrel::ui {
namespace {

// How the user ends the prompt.
struct Ending {
    const char* name;
    bool accepts;
    void (*end)(PinPromptDialog& prompt);
};

std::ostream& operator<<(std::ostream& out, const Ending& ending)
{
    return out << ending.name;
}

QAbstractButton* button(PinPromptDialog& prompt, QDialogButtonBox::StandardButton which)
{
    return prompt.findChild<QDialogButtonBox*>()->button(which);
}

const Ending kEndings[] = {
    {"OkButton", true, [](PinPromptDialog& prompt) { test::click(button(prompt, QDialogButtonBox::Ok)); }},
    {"Enter", true, [](PinPromptDialog& prompt) { QTest::keyClick(&prompt.secretField(), Qt::Key_Return); }},
    {"CancelButton", false, [](PinPromptDialog& prompt) { test::click(button(prompt, QDialogButtonBox::Cancel)); }},
    {"Escape", false, [](PinPromptDialog& prompt) { QTest::keyClick(&prompt.secretField(), Qt::Key_Escape); }},
    {"CloseBox", false, [](PinPromptDialog& prompt) { prompt.close(); }},
};

// Long enough for a buffer that grows as it is typed to move.
constexpr std::string_view kSecret = "7391584620481632641282565";

class PinPromptDialogTest : public testing::TestWithParam<Ending> {
protected:
    QApplication& application_ = test::application();
};

// The PIN as typed lives in one buffer of the field, and that buffer is
// wiped however the prompt ends; the answer handed on, which wipes itself
// when it ends, is the only copy left.
TEST_P(PinPromptDialogTest, LeavesNoCopyOfThePinBehind)
{
    const Ending& ending = GetParam();
    QString typed;  // shares the field's buffer
    const QChar* firstBuffer = nullptr;
    test::whenShown<PinPromptDialog>([&](PinPromptDialog& prompt) {
        QTest::keyClick(&prompt.secretField(), kSecret.front());
        firstBuffer = prompt.secretField().text().constData();
        QTest::keyClicks(&prompt.secretField(), QString::fromLatin1(kSecret.substr(1)));
        typed = prompt.secretField().text();
        ending.end(prompt);
    });
    auto answer = PinPromptDialog::ask({PinRequest::Kind::Pin, "Karta", false}, nullptr);

    ASSERT_EQ(typed.size(), static_cast<qsizetype>(kSecret.size()));
    EXPECT_EQ(typed.constData(), firstBuffer) << "the PIN moved to another buffer as it was typed";
    EXPECT_TRUE(std::all_of(typed.cbegin(), typed.cend(), [](QChar c) { return c.isNull(); }))
        << "the field still holds " << typed.toStdString();
    ASSERT_EQ(answer.has_value(), ending.accepts);
    if (!answer)
        return;
    EXPECT_EQ(answer->view(), kSecret);
}

INSTANTIATE_TEST_SUITE_P(Endings, PinPromptDialogTest, testing::ValuesIn(kEndings),
                         [](const testing::TestParamInfo<Ending>& caseInfo) { return std::string(caseInfo.param.name); });

}  // namespace
}  // namespace sidrel::ui
