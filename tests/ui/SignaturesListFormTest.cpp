#include "forms/SignaturesListForm.h"

#include "UiTestSupport.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace sidrel::ui {
namespace {

std::vector<SignatureRow> threeSignatures()
{
    return {
        {"Jan Kowalski", "PESEL", "PL:44051401458", "Podpis kwalifikowany", DateTime(2024, 3, 1, 10, 30, 0)},
        {"Zofia Nowak", std::nullopt, std::nullopt, "Profil zaufany", std::nullopt},
        {"Adam Adamski", "NIP", "PL:5260250995", "Dane autoryzujące", DateTime(2023, 12, 31, 23, 59, 0)},
    };
}

QString cell(const SignaturesListForm& form, int row, int column)
{
    return form.grid().model()->index(row, column).data().toString();
}

class SignaturesListFormTest : public testing::Test {
protected:
    void SetUp() override { test::application(); }
};

TEST_F(SignaturesListFormTest, ShowsFiveColumnsInDocumentOrder)
{
    SignaturesListForm form(threeSignatures());
    EXPECT_EQ(form.windowTitle(), "Lista istniejących podpisów");
    const QAbstractItemModel& model = *form.grid().model();
    QStringList headers;
    for (int column = 0; column < model.columnCount(); ++column)
        headers << model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(headers,
              QStringList({"Podmiot", "Rodzaj identyfikatora", "Identyfikator", "Rodzaj podpisu", "Czas podpisania"}));
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(cell(form, 0, 0), "Jan Kowalski");
    EXPECT_EQ(cell(form, 0, 1), "PESEL");
    EXPECT_EQ(cell(form, 0, 2), "PL:44051401458");
    EXPECT_EQ(cell(form, 0, 3), "Podpis kwalifikowany");
    EXPECT_TRUE(cell(form, 0, 4).contains("10:30")) << cell(form, 0, 4).toStdString();
    EXPECT_EQ(cell(form, 1, 1), "");
    EXPECT_EQ(cell(form, 1, 2), "");
    EXPECT_EQ(cell(form, 1, 4), "");
    EXPECT_EQ(cell(form, 2, 0), "Adam Adamski");

    // Clicking a header sorts nothing.
    form.show();
    QHeaderView& header = *form.grid().horizontalHeader();
    QTest::mouseClick(header.viewport(), Qt::LeftButton, {},
                      QPoint(header.sectionViewportPosition(0) + 5, header.height() / 2));
    EXPECT_EQ(cell(form, 0, 0), "Jan Kowalski");
    EXPECT_EQ(cell(form, 2, 0), "Adam Adamski");
}

TEST_F(SignaturesListFormTest, ColumnsShareTheWidthByWeightAboveTheirMinimums)
{
    SignaturesListForm form(threeSignatures());
    form.resize(100, 100);
    EXPECT_EQ(form.size(), QSize(684, 311)) << "shrunk below its minimum";

    form.resize(2000, 400);
    form.show();
    QCoreApplication::processEvents();
    const QHeaderView& header = *form.grid().horizontalHeader();
    const int weights[] = {40, 10, 20, 20, 10};
    const double unit = header.sectionSize(0) / 40.0;
    for (int column = 1; column < 5; ++column)
        EXPECT_NEAR(header.sectionSize(column), unit * weights[column], 2.0) << column;
    EXPECT_NEAR(header.length(), form.grid().viewport()->width(), 1);

    form.resize(684, 311);
    QCoreApplication::processEvents();
    const int minimums[] = {200, 80, 150, 150, 120};
    for (int column = 0; column < 5; ++column)
        EXPECT_GE(header.sectionSize(column), minimums[column]) << column;
}

TEST_F(SignaturesListFormTest, CloseAndEscapeEndWithCancel)
{
    SignaturesListForm form(threeSignatures());
    EXPECT_EQ(form.closeButton().text(), "Zamknij");
    EXPECT_EQ(form.closeButton().size(), QSize(70, 25));
    test::whenShown<SignaturesListForm>(
        [](SignaturesListForm& shown) { QTest::mouseClick(&shown.closeButton(), Qt::LeftButton); });
    EXPECT_EQ(form.run(), QDialog::Rejected);
    test::whenShown<SignaturesListForm>(
        [](SignaturesListForm& shown) { QTest::keyClick(&shown.grid(), Qt::Key_Escape); });
    EXPECT_EQ(form.run(), QDialog::Rejected);
}

}  // namespace
}  // namespace sidrel::ui
