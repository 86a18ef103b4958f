/*
 * Drives the dialog that lists a document's existing signatures under a Polish default locale, and
 * reads it back through grid(), its model and the texts it paints. The tests cover the captions
 * and cell texts, with blanks for absent values and a fixed date format. They also check that
 * header clicks do not sort, that column widths are shared by weight above per-column minimums,
 * and that captions and cells fit without horizontal scrolling at several row counts. Closing by
 * button or by Escape must end the dialog as rejected.
 */
#include "forms/SignaturesListForm.h"

#include "PaintedText.h"
#include "UiTestSupport.h"

#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace sidrel::ui {
namespace {

// The middle row leaves identifier kind, identifier and time unset, so the tests can see absent
// optionals shown as empty cells.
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

    // Fixes the time column's format, so the expected 01.03.2024 10:30 holds whatever the host's
    // locale is.
    const test::ScopedDefaultLocale polish_{QLocale(QLocale::Polish, QLocale::Poland)};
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
    // Seconds are dropped, and the day and month are zero-padded.
    EXPECT_EQ(cell(form, 0, 4), "01.03.2024 10:30");
    EXPECT_EQ(cell(form, 1, 1), "");
    EXPECT_EQ(cell(form, 1, 2), "");
    EXPECT_EQ(cell(form, 1, 4), "");
    EXPECT_EQ(cell(form, 2, 0), "Adam Adamski");

    // Clicking a header sorts nothing.
    form.show();
    QHeaderView& header = *form.grid().horizontalHeader();
    // Clicks 5 px into section 0 at mid-height. Sorting by that column would move the row starting
    // with A from index 2 to 0, so the unchanged order shows that sorting is off.
    QTest::mouseClick(header.viewport(), Qt::LeftButton, {},
                      QPoint(header.sectionViewportPosition(0) + 5, header.height() / 2));
    EXPECT_EQ(cell(form, 0, 0), "Jan Kowalski");
    EXPECT_EQ(cell(form, 2, 0), "Adam Adamski");
}

TEST_F(SignaturesListFormTest, ColumnsShareTheWidthByWeightAboveTheirMinimums)
{
    SignaturesListForm form(threeSignatures());
    // At least the designed size; wider where the columns need it.
    EXPECT_GE(form.minimumWidth(), 684);
    // The height is exact, unlike the width, which may grow with the column minimums.
    EXPECT_EQ(form.minimumHeight(), 311);
    form.resize(100, 100);
    EXPECT_EQ(form.size(), form.minimumSize()) << "shrunk below its minimum";

    form.resize(2000, 400);
    form.show();
    QCoreApplication::processEvents();
    const QHeaderView& header = *form.grid().horizontalHeader();
    const int weights[] = {40, 10, 20, 20, 10};
    // Column 0's width divided by its weight of 40 gives the pixels per weight unit. At 800 px the
    // unit is 20, so columns 1 to 4 should be about 200, 400, 400 and 200; the 2 px tolerance
    // covers rounding.
    const double unit = header.sectionSize(0) / 40.0;
    for (int column = 1; column < 5; ++column)
        EXPECT_NEAR(header.sectionSize(column), unit * weights[column], 2.0) << column;
    EXPECT_NEAR(header.length(), form.grid().viewport()->width(), 1);

    form.resize(684, 311);
    QCoreApplication::processEvents();
    // These sum to 700 px, more than the 684 asked for, so at this size the minimums rather than
    // the weights decide the widths.
    const int minimums[] = {200, 80, 150, 150, 120};
    for (int column = 0; column < 5; ++column)
        EXPECT_GE(header.sectionSize(column), minimums[column]) << column;
}

// The box of `local`, given in the coordinates of `child`, in those of `form`.
QRectF inForm(const QWidget& child, const QRect& local, const QWidget& form)
{
    // Widget mapping is a pure translation, so moving the top-left corner and keeping the size is
    // exact.
    return QRectF(QRect(child.mapTo(&form, local.topLeft()), local.size()));
}

TEST_F(SignaturesListFormTest, EveryCaptionAndCellFitsWithoutScrollingSideways)
{
    // The longest texts of their columns: the unknown kind of signature, a
    // two-digit day, month and hour, an identity card number.
    const SignatureRow longest{"Tolmek Sp. z o.o.", "Dowód osobisty", "PL:ABC123456", "Podpis nieznanego typu",
                               DateTime(2023, 12, 31, 23, 59, 0)};
    // The last case adds a vertical scroll bar, which narrows the viewport but must still not
    // force a horizontal one.
    const struct {
        const char* name;
        std::vector<SignatureRow> rows;
    } cases[] = {
        {"one row", {longest}},
        {"three rows", threeSignatures()},
        {"more rows than the window shows", std::vector<SignatureRow>(20, longest)},
    };
    for (const auto& c : cases) {
        SignaturesListForm form(c.rows);
        form.show();
        QCoreApplication::processEvents();
        const QTableView& grid = form.grid();
        const QHeaderView& header = *grid.horizontalHeader();
        const QAbstractItemModel& model = *grid.model();
        EXPECT_FALSE(grid.horizontalScrollBar()->isVisible()) << c.name;
        // Checked as well as the scroll bar, since the sections could overrun the viewport while
        // the bar stays hidden.
        EXPECT_LE(header.length(), grid.viewport()->width()) << c.name;

        const std::vector<test::PaintedText> texts = test::paintedTexts(form);
        for (int column = 0; column < model.columnCount(); ++column) {
            // A caption wraps between its words only and stays in its section.
            const QString caption = model.headerData(column, Qt::Horizontal).toString();
            const QRectF section = inForm(
                *header.viewport(),
                QRect(header.sectionViewportPosition(column), 0, header.sectionSize(column), header.height()), form);
            QString painted;
            for (const test::PaintedText& run : test::textsCentredIn(texts, section)) {
                EXPECT_TRUE(section.contains(run.box)) << c.name << ": \"" << run.text.toStdString() << "\" overflows";
                // Lines are trimmed and joined with single spaces, so the result equals the
                // caption only if every break fell between words.
                painted += run.text.trimmed() + ' ';
            }
            EXPECT_EQ(painted.trimmed().toStdString(), caption.toStdString()) << c.name;

            // A cell shows its whole text on one line.
            const QModelIndex first = model.index(0, column);
            // Only row 0 is checked; in the one-row and twenty-row cases every row holds the
            // longest texts.
            const QRectF cell = inForm(*grid.viewport(), grid.visualRect(first), form);
            const std::vector<test::PaintedText> runs = test::textsCentredIn(texts, cell);
            QString shown;
            for (const test::PaintedText& run : runs) {
                EXPECT_TRUE(cell.contains(run.box)) << c.name << ": \"" << run.text.toStdString() << "\" overflows";
                // Runs are joined with nothing between them, so a text split into pieces or elided
                // would not rebuild the model's text.
                shown += run.text;
            }
            EXPECT_EQ(shown.toStdString(), first.data().toString().toStdString()) << c.name;
        }
    }
}

TEST_F(SignaturesListFormTest, CloseAndEscapeEndWithCancel)
{
    SignaturesListForm form(threeSignatures());
    EXPECT_EQ(form.closeButton().text(), "Zamknij");
    EXPECT_EQ(form.closeButton().size(), QSize(70, 25));
    // The callback acts once the dialog appears, so run() below returns only after the click has
    // ended it.
    test::whenShown<SignaturesListForm>(
        [](SignaturesListForm& shown) { QTest::mouseClick(&shown.closeButton(), Qt::LeftButton); });
    EXPECT_EQ(form.run(), QDialog::Rejected);
    // The same form runs a second time, and Escape goes to the grid rather than the dialog, so the
    // key must reach the dialog from a child widget.
    test::whenShown<SignaturesListForm>(
        [](SignaturesListForm& shown) { QTest::keyClick(&shown.grid(), Qt::Key_Escape); });
    EXPECT_EQ(form.run(), QDialog::Rejected);
}

}  // namespace
}  // namespace sidrel::ui
