// The authorizing-data dialog driven through the signing exports: typing
// into its real controls, using its history grid, answering its message
// boxes, and reading the signed declarations back.
#include "authorizingdata/SignerForm.h"

#include "authorizingdata/AuthorizingDataSignerCore.h"
#include "base/Clock.h"
#include "controls/DecimalBox.h"
#include "hub/SignerHub.h"
#include "io/MemoryStream.h"
#include "models/DataRecordListModel.h"
#include "native/HostMemory.h"
#include "reading/SignaturesReader.h"
#include "registry/RegistryHive.h"
#include "registry/TolmekRegistry.h"

#include "AuthorizingDataRecords.h"
#include "StoreTakenAway.h"
#include "UiTestSupport.h"
#include "support/AuthorizingDataSamples.h"
#include "support/ChildProcess.h"
#include "support/FailingOnceStream.h"
#include "support/PdfSamples.h"
#include "support/ScopedEnvironment.h"
#include "support/ScopedTimeZone.h"
#include "support/TempDir.h"

#include <sidrel/sig_ui.h>

#include <QDateEdit>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace sidrel::ui {
namespace {

using ::sidrel::AuthorizingData::DataRecord;
using ::sidrel::AuthorizingData::Schemes::DaneAutoryzujace;
using ::sidrel::AuthorizingData::Schemes::ItemChoiceType;
using AuthorizingData::DataRecordLayout;
using AuthorizingData::DataRecordSource;
using AuthorizingData::Forms::SignerForm;
using test::answerMessageBox;
using test::click;
using test::MessageBoxSeen;
using test::typeInto;
using History = RegistryCollection<DataRecord, DataRecordLayout>;

// Two tests compare the sign-again question against this whole text, line break included, so it
// must stay exactly as the dialog shows it.
constexpr const char* kSignAgainQuestion =
    "Istnieje już podpis dla osoby o takich danych!\nCzy na pewno podpisać ponownie?";
// Where a child test process finds the registry of its parent.
constexpr const char* kParentConfigHome = "SIDREL_TEST_PARENT_CONFIG_HOME";

// The moment every signing of these tests happens.
const DateTime kNow(2024, 3, 15, 9, 45, 30, DateTimeKind::Local);

// What a user types into the edit panel; an empty date leaves the picker.
struct Typed {
    // The defaults put non-ASCII letters in both names and a grouped amount with a decimal comma,
    // so a plain typeRecord(form, {}) exercises text encoding and amount reading;
    // withTypedDefaults must change together with these values.
    QString identyfikator = QStringLiteral("44051401458");
    QString pierwszeImie = QStringLiteral("Łukasz");
    QString nazwisko = QStringLiteral("Gęślą-Żółć");
    // Empty by default, so the picker keeps the date the form fills in from the identifier, 14 May
    // 1944 for the default one.
    QString dataUrodzenia;
    QString kwota = QStringLiteral("1 234,50");
};

// `document` as the typed defaults sign it: the input's bytes with the
// empty comment and the element before the last closing tag.
std::string withTypedDefaults(const std::string& document)
{
    // Mirrors the Typed defaults as they are signed: the space dropped, the comma turned into a
    // point with both decimals kept ("1234.50"), and the birth date the one derived from the
    // identifier.
    return test::insertedBeforeLastClosingTag(
        document, test::appendedAuthorizingData({.identifierElement = "PESEL",
                                                 .identifier = "44051401458",
                                                 .firstName = "Łukasz",
                                                 .surname = "Gęślą-Żółć",
                                                 .birthDate = "1944-05-14",
                                                 .amount = "1234.50"}));
}

using Stored = test::RecordValues;
using test::recordOf;

// Types a date into the picker section by section, as "16.03.2024" (day,
// month, year in the order the picker shows them).
void typeDate(QDateEdit& control, const QString& date)
{
    // A date with fewer than three parts types only those sections and leaves the rest as the
    // picker had them; parts beyond the third are ignored.
    const QStringList parts = date.split(u'.');
    const QDateTimeEdit::Section sections[] = {QDateTimeEdit::DaySection, QDateTimeEdit::MonthSection,
                                               QDateTimeEdit::YearSection};
    control.setFocus();
    for (int i = 0; i < parts.size() && i < 3; ++i) {
        // Selecting a section before typing makes the digits replace that section's value instead
        // of being inserted at the cursor.
        control.setSelectedSection(sections[i]);
        QTest::keyClicks(&control, parts[i]);
    }
    // Tab leaves the picker before the next control is typed into, as a user would.
    QTest::keyClick(&control, Qt::Key_Tab);
}

void typeRecord(SignerForm& form, const Typed& typed)
{
    // The identifier goes first because the form derives the birth date from it; a date typed
    // afterwards then overrides the derived one.
    typeInto(form.editIdentyfikator(), typed.identyfikator);
    typeInto(form.editPierwszeImie(), typed.pierwszeImie);
    typeInto(form.editNazwisko(), typed.nazwisko);
    // An empty date skips the picker, leaving whatever the identifier put there or the picker's
    // 01.01.2000 default.
    if (!typed.dataUrodzenia.isEmpty())
        typeDate(form.editDataUrodzenia(), typed.dataUrodzenia);
    typeInto(form.editKwota(), typed.kwota);
}

QPoint cellCentre(const SignerForm& form, int row, int column)
{
    // The centre of the cell's visual rectangle, in viewport coordinates, which is where the QTest
    // mouse events below are aimed.
    return form.viewHistory().visualRect(form.historyModel().index(row, column)).center();
}

void clickCell(SignerForm& form, int row, int column)
{
    // The click goes to the viewport and not to the view itself, because an item view receives its
    // mouse input on its viewport.
    QTest::mouseClick(form.viewHistory().viewport(), Qt::LeftButton, {}, cellCentre(form, row, column));
}

// A double click as a windowing system delivers it: press, release, a
// double-click press, release.
void doubleClickCell(SignerForm& form, int row, int column)
{
    // The first press and release reach the cell as an ordinary click before the double-click
    // press arrives, so a cell that acts on a click sees both; DoubleClickOnDeleteRemovesOneRow
    // relies on this order.
    QWidget* viewport = form.viewHistory().viewport();
    const QPoint at = cellCentre(form, row, column);
    QTest::mousePress(viewport, Qt::LeftButton, {}, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
}

// Presses `key` where the keyboard focus is.
void press(Qt::Key key)
{
    // The key goes to the focused widget, where a user's keystroke would go; ASSERT_NE in a void
    // helper returns only from the helper, so the calling test carries on after it.
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr) << "no keyboard focus";
    QTest::keyClick(focused, key);
}

// Tabs from the identifier box, where the dialog opens, into the history.
void tabIntoHistory(SignerForm& form)
{
    // At most ten presses, so a tab order that never reaches the grid ends at the assertion
    // instead of looping forever.
    for (int tabs = 0; tabs < 10 && QApplication::focusWidget() != &form.viewHistory(); ++tabs)
        press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), &form.viewHistory()) << "Tab does not reach the history";
}

// The one row the history grid shows selected; -1 for none.
int selectedRow(const SignerForm& form)
{
    // Two or more selected rows also give -1, the same as none.
    const QModelIndexList rows = form.viewHistory().selectionModel()->selectedRows();
    return rows.size() == 1 ? rows.front().row() : -1;
}

// The authorizing-data elements of a document, in document order.
std::vector<DaneAutoryzujace> authorizingDataIn(const std::string& document)
{
    // The document is read as XML; only signatures whose variant holds a DaneAutoryzujace are
    // kept, so signatures of any other kind already in the document are skipped.
    MemoryStream stream(document);
    const SignaturesReader reader(stream, ContentType::Xml);
    std::vector<DaneAutoryzujace> found;
    for (const SignatureInfo& signature : reader.Signatures())
        if (const auto* element = std::get_if<DaneAutoryzujace>(&signature.Signature()))
            found.push_back(*element);
    return found;
}

void expectElement(const DaneAutoryzujace& element, const Stored& data, ItemChoiceType type = ItemChoiceType::PESEL)
{
    // The birth date is compared by ticks only, not by kind, and the amount by its text, so its
    // scale counts; tests that sign with a NIP pass the type explicitly.
    EXPECT_EQ(element.Item, data.identyfikator);
    EXPECT_EQ(element.ItemElementName, type);
    EXPECT_EQ(element.ImiePierwsze, data.pierwszeImie);
    EXPECT_EQ(element.Nazwisko, data.nazwisko);
    EXPECT_EQ(element.DataUrodzenia.ticks(), data.dataUrodzenia.ticks());
    EXPECT_EQ(element.Kwota.toString(), data.kwota);
}

RegistryKey historyKey()
{
    // Built from the same constants the form uses, so the tests read the history where the form
    // writes it; CreateSubKey makes the key anew after SetUp has deleted it, and it then reads as
    // empty.
    return SignerHub::settingKey().CreateSubKey(std::string(SignerForm::kSubKeyName) + "\\" +
                                                SignerForm::kHistoryKeyName);
}

class AuthorizingDataSignerFormTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The settings key is cleared of the form's whole subkey, history included, so each test
        // starts with no stored records.
        test::application();
        // Every test needs this call to have returned 1 before it signs; any other value stops the
        // test at once.
        ASSERT_EQ(UstawParametryZZestawu("ParametryTolmek"), 1);
        SignerHub::settingKey().DeleteSubKeyTree(SignerForm::kSubKeyName, false);
    }

    // Writes the content into the test's temporary directory under the given name and returns that
    // path.
    std::filesystem::path input(std::string_view content, std::string_view name = "pit37.xml") const
    {
        return files_.write(name, content);
    }
    // Setup never creates this file, so a test can check whether it exists to tell whether a
    // signing wrote anything.
    std::filesystem::path output() const { return files_ / "pit37.podpisany.xml"; }

    // Signs `document` through PodpiszPlik while `script` drives the dialog,
    // which is the active window.
    std::int32_t signFile(const std::string& document, std::function<void(SignerForm&)> script)
    {
        // The script is registered before PodpiszPlik is called, because the export shows the
        // modal dialog and returns only once it closes; activating the form first gives it the
        // keyboard focus for the keys the script presses. The result is the export's code: 1 after
        // a signing and 0 when the dialog closed without one.
        test::whenShown<SignerForm>([script = std::move(script)](SignerForm& form) {
            test::activate(form);
            script(form);
        });
        return PodpiszPlik(0, 3, input(document).c_str(), output().c_str(), 0);
    }

    // The stored history in the order it was stored.
    static std::vector<std::shared_ptr<DataRecord>> storedHistory()
    {
        // A fresh History is opened over the key on each call, so it reads what the form actually
        // wrote and not any state the form still holds.
        const History history(historyKey());
        std::vector<std::shared_ptr<DataRecord>> records;
        for (std::size_t i = 0; i < history.Count(); ++i)
            records.push_back(history[i]);
        return records;
    }

    static void seed(const std::vector<Stored>& records)
    {
        // Records are added in the order given, which is the storage order that storedHistory
        // reads back and that the after lists of the reuse cases are compared in.
        History history(historyKey());
        for (const Stored& record : records)
            history.Add(recordOf(record));
    }

    // The time zone, the Polish locale and the clock override hold for the whole test: the locale
    // gives the amount box its comma and grouping and the picker its dd.MM.yyyy form, and the
    // clock makes kNow the save and use time of every record signed.
    const test::ScopedTimeZone zone_{test::kPolishTimeZone};
    const test::ScopedDefaultLocale polish_{QLocale(QLocale::Polish, QLocale::Poland)};
    const Clock::Override clock_{kNow};
    // Read once per test and reused as the input of every signing the test does.
    const std::string declaration_ = test::taxDeclaration();
    test::TempDir files_;
};

TEST_F(AuthorizingDataSignerFormTest, OpensWithItsDesignedLayoutOverAnEmptyHistory)
{
    // shown proves the script ran; without it, a dialog that never appeared would pass every
    // expectation inside the lambda.
    bool shown = false;
    test::whenShown<SignerForm>([&](SignerForm& form) {
        shown = true;
        EXPECT_TRUE(form.isModal());
        EXPECT_EQ(form.windowTitle(), "Podaj dane autoryzujące do podpisu");
        EXPECT_EQ(form.size(), QSize(884, 221));
        EXPECT_EQ(form.minimumSize(), QSize(884, 221));
        EXPECT_EQ(form.focusWidget(), &form.editIdentyfikator());

        QStringList labels;
        for (const QLabel* label : form.findChildren<QLabel*>())
            labels << label->text();
        EXPECT_EQ(labels, (QStringList{"NIP lub PESEL", "Pierwsze imię", "Nazwisko", "Data urodzenia", "Kwota"}));
        const std::pair<QWidget*, int> widths[] = {{&form.editIdentyfikator(), 150}, {&form.editPierwszeImie(), 250},
                                                   {&form.editNazwisko(), 250},      {&form.editDataUrodzenia(), 120},
                                                   {&form.editKwota(), 150}};
        for (const auto& [control, width] : widths)
            EXPECT_EQ(control->width(), width) << control->objectName().toStdString();
        EXPECT_EQ(form.editPierwszeImie().maxLength(), 30);
        EXPECT_EQ(form.editNazwisko().maxLength(), 81);
        EXPECT_EQ(form.editDataUrodzenia().date(), QDate(2000, 1, 1));
        EXPECT_EQ(form.editDataUrodzenia().minimumDate(), QDate(1900, 1, 1));
        EXPECT_EQ(form.editDataUrodzenia().maximumDate(), QDate(2100, 1, 1));
        EXPECT_EQ(form.editDataUrodzenia().text(), "01.01.2000");
        // The amount box starts at zero with two decimals and a decimal comma.
        EXPECT_EQ(form.editKwota().text(), "0,00");

        const QAbstractItemModel& model = *form.viewHistory().model();
        EXPECT_EQ(model.rowCount(), 0);
        QStringList headers;
        for (int column = 0; column < model.columnCount(); ++column)
            headers << model.headerData(column, Qt::Horizontal).toString();
        // The three empty headers belong to the Select, Edit and Delete columns, whose widths are
        // checked just below.
        EXPECT_EQ(headers,
                  (QStringList{"", "", "NIP/PESEL", "Pierwsze imię", "Nazwisko", "Data urodzenia", "Kwota", ""}));
        const QHeaderView& header = *form.viewHistory().horizontalHeader();
        for (const int column : {DataRecordListModel::Select, DataRecordListModel::Edit, DataRecordListModel::Delete})
            EXPECT_EQ(header.sectionSize(column), 20) << column;
        EXPECT_TRUE(header.sectionsMovable());
        EXPECT_FALSE(form.viewHistory().verticalHeader()->isVisible());

        // Over a document with no signatures the count reads 0 and the button is disabled.
        EXPECT_EQ(form.buttonSignatures().text(), "Istniejące podpisy (0)");
        EXPECT_FALSE(form.buttonSignatures().isEnabled());
        EXPECT_EQ(form.buttonSign().text(), "Podpisz");
        EXPECT_TRUE(form.buttonSign().isDefault());
        EXPECT_EQ(form.buttonCancel().text(), "Anuluj");
        EXPECT_EQ(form.buttonSignatures().size(), QSize(125, 25));
        EXPECT_EQ(form.buttonSign().size(), QSize(125, 25));
        EXPECT_EQ(form.buttonCancel().size(), QSize(70, 25));
        EXPECT_LT(form.buttonSign().x(), form.buttonCancel().x());

        // Wider, the grid widens and the buttons keep to their edges.
        form.resize(1184, 300);
        // processEvents lets the layout apply the new size before any geometry is read.
        QApplication::processEvents();
        // The margins follow the width: at width 1184, Cancel's right edge is 1171 and the history
        // is 804 pixels wide.
        EXPECT_EQ(form.buttonCancel().geometry().right(), form.width() - 13);
        EXPECT_EQ(form.buttonSignatures().x(), 12);
        EXPECT_EQ(form.viewHistory().width(), form.width() - 380);
        // Cancel closes the dialog so PodpiszPlik can return; the checks after the call show that
        // cancelling writes no output and stores no history.
        click(&form.buttonCancel());
    });
    EXPECT_EQ(PodpiszPlik(0, 3, input(declaration_).c_str(), output().c_str(), 0), 0) << test::lastErrorText();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(std::filesystem::exists(output()));
    EXPECT_TRUE(storedHistory().empty());
}

TEST_F(AuthorizingDataSignerFormTest, FirstUseSignsAndStoresTheRecordWithRankZero)
{
    ASSERT_EQ(signFile(declaration_,
                       [](SignerForm& form) {
                           typeRecord(form, {});
                           // typeRecord left the picker alone, so this date can only have come
                           // from the identifier typed before it.
                           EXPECT_EQ(form.editDataUrodzenia().date(), QDate(1944, 5, 14)) << "not taken from the PESEL";
                           click(&form.buttonSign());
                       }),
              1)
        << test::lastErrorText();
    // Success also leaves the last error empty, not only a return code of 1.
    EXPECT_EQ(test::lastErrorText(), "");

    // The expected stored record is saved and used at kNow, has rank 0, and keeps the amount's two
    // decimals, "1234.50".
    const Stored expected{"44051401458", "Łukasz", "Gęślą-Żółć", DateTime(1944, 5, 14), "1234.50", kNow, kNow, 0};
    const std::string signedDocument = test::readFile(output());
    // The whole signed file is compared byte for byte, not only the element parsed from it.
    EXPECT_EQ(signedDocument, withTypedDefaults(declaration_));
    const auto elements = authorizingDataIn(signedDocument);
    ASSERT_EQ(elements.size(), 1u);
    expectElement(elements[0], expected);

    const auto history = storedHistory();
    ASSERT_EQ(history.size(), 1u);
    test::expectRecord(*history[0], expected, "the new record");
}

// One use of the history: what is stored before, what the user does, and
// what is stored after (in storage order).
struct ReuseCase {
    const char* name;
    std::vector<Stored> before;
    std::function<void(SignerForm&)> act;
    // The export's expected return code: 1 when the case signs, 0 when it cancels.
    std::int32_t result;
    std::vector<Stored> after;
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const ReuseCase& c, std::ostream* os)
{
    *os << c.name;
}

// The stored record as a reuse leaves it: rank one higher, last used at kNow, save date kept;
// kAnna's rank 3 becomes 4.
Stored used(Stored record)
{
    ++record.rank;
    record.dataUzycia = kNow;
    return record;
}

// A record stored anew by this signing: saved and used at kNow, with the rank left as given, 0 for
// kJan and 3 for kAnna.
Stored fresh(Stored record)
{
    record.dataZapisu = kNow;
    record.dataUzycia = kNow;
    return record;
}

// Returns a changed copy, so the shared constants stay as they are for the other cases.
Stored with(Stored record, const std::function<void(Stored&)>& change)
{
    change(record);
    return record;
}

// Rank stays at its default of 0; saved and used at the same moment, both before kNow, so a reuse
// shows up as a changed use date.
const Stored kJan{"44051401458", "Jan", "Kowalski", DateTime(1944, 5, 14), "1234.50",
                  DateTime(2023, 4, 20, 12, 0, 0, DateTimeKind::Local), DateTime(2023, 4, 20, 12, 0, 0, DateTimeKind::Local)};
// The use date differs from the save date and the rank is not zero, so both used() and fresh()
// change fields that a plain copy would keep.
const Stored kAnna{"02270803624", "Anna", "Nowak", DateTime(2002, 7, 8), "10",
                   DateTime(2023, 1, 2, 8, 0, 0, DateTimeKind::Local), DateTime(2024, 1, 2, 8, 0, 0, DateTimeKind::Local),
                   3};

// Inherits the fixture, so each case starts with an empty history that seed then fills.
class HistoryReuseTest : public AuthorizingDataSignerFormTest, public testing::WithParamInterface<ReuseCase> {};

TEST_P(HistoryReuseTest, StoresWhatTheRecordEqualitySays)
{
    const ReuseCase& c = GetParam();
    seed(c.before);
    const std::int32_t result = signFile(declaration_, [&](SignerForm& form) {
        // The row count is checked inside the dialog before act runs, so a case clicks only rows
        // that were seeded.
        ASSERT_EQ(form.historyModel().rowCount(), static_cast<int>(c.before.size()));
        c.act(form);
    });
    ASSERT_EQ(result, c.result) << test::lastErrorText();
    const auto history = storedHistory();
    // Sizes must match before fields are compared, so a missing or extra record fails at once
    // instead of indexing past the end.
    ASSERT_EQ(history.size(), c.after.size());
    for (std::size_t i = 0; i < history.size(); ++i)
        test::expectRecord(*history[i], c.after[i], "record " + std::to_string(i));
}

// The rows show the seeded records sorted: Anna (rank 3) above Jan.
const ReuseCase kReuseCases[] = {
    {"SelectColumnUnchanged", {kJan, kAnna},
     [](SignerForm& form) {
         // Row 1 is Jan. A click in his Select cell loads his values into the panel and moves
         // focus to the identifier, and signing them unchanged only marks kJan used.
         clickCell(form, 1, DataRecordListModel::Select);
         EXPECT_EQ(form.editIdentyfikator().text(), "44051401458");
         EXPECT_EQ(form.focusWidget(), &form.editIdentyfikator());
         // The thousands separator is a no-break space, as the Polish locale writes it.
         EXPECT_EQ(form.editKwota().text(), QString::fromUtf8("1\u00a0234,50"));
         click(&form.buttonSign());
     },
     1, {used(kJan), kAnna}},
    {"SelectColumnWithAnotherAmount", {kJan},
     [](SignerForm& form) {
         // A changed amount makes a different record, so kJan stays as it was and a fresh record
         // with "99.9" is appended after it.
         clickCell(form, 0, DataRecordListModel::Select);
         typeInto(form.editKwota(), "99,9");
         click(&form.buttonSign());
     },
     1, {kJan, fresh(with(kJan, [](Stored& s) { s.kwota = "99.9"; }))}},
    {"NamesInOtherLetterCase", {kJan},
     [](SignerForm& form) {
         // Letter case and the amount's scale are ignored when matching: "1234,5" still matches
         // kJan's "1234.50", and the stored amount keeps "1234.50".
         typeRecord(form, {"44051401458", "JAN", "kowalski", {}, "1234,5"});
         click(&form.buttonSign());
     },
     1, {used(kJan)}},
    {"DoubleClickOnARow", {kJan, kAnna},
     [](SignerForm& form) {
         // A double click loads a copy of Anna's values: Data() must not be the history's own
         // record, or typing in the panel would change the stored row.
         doubleClickCell(form, 0, DataRecordListModel::Nazwisko);
         EXPECT_EQ(form.editNazwisko().text(), "Nowak");
         EXPECT_NE(form.Data(), form.history()[0]) << "a double click loaded the record itself";
         click(&form.buttonSign());
     },
     1, {kJan, used(kAnna)}},
    {"EditColumnThenSign", {kJan, kAnna},
     [](SignerForm& form) {
         // The Edit cell binds the panel to the record itself, so a new surname shows in the grid
         // at once, and signing stores the changed kJan marked used.
         clickCell(form, 1, DataRecordListModel::Edit);
         typeInto(form.editNazwisko(), "Kowalski-Nowak");
         EXPECT_EQ(form.historyModel().index(1, DataRecordListModel::Nazwisko).data().toString(), "Kowalski-Nowak")
             << "the grid does not show the edit";
         click(&form.buttonSign());
     },
     1, {used(with(kJan, [](Stored& s) { s.nazwisko = "Kowalski-Nowak"; })), kAnna}},
    {"EditColumnThenCancel", {kJan},
     [](SignerForm& form) {
         // After cancelling, the stored kJan is as seeded, so edits made through the Edit cell
         // reach the store only through a signing.
         clickCell(form, 0, DataRecordListModel::Edit);
         typeInto(form.editNazwisko(), "Kowalski-Nowak");
         click(&form.buttonCancel());
     },
     0, {kJan}},
    {"DeleteColumn", {kJan, kAnna},
     [](SignerForm& form) {
         // The grid loses the row at once, and a fresh History read shows the store has lost it
         // too; cancelling does not bring it back, and the record left is kJan, so row 0 was Anna.
         clickCell(form, 0, DataRecordListModel::Delete);
         EXPECT_EQ(form.historyModel().rowCount(), 1);
         EXPECT_EQ(History(historyKey()).Count(), 1u) << "not deleted at once";
         click(&form.buttonCancel());
     },
     0, {kJan}},
    {"DoubleClickOnDeleteRemovesOneRow", {kJan, kAnna},
     [](SignerForm& form) {
         // The first click of the pair deletes Anna; the rest must not delete Jan, who has moved
         // up into row 0.
         doubleClickCell(form, 0, DataRecordListModel::Delete);
         EXPECT_EQ(form.historyModel().rowCount(), 1);
         click(&form.buttonCancel());
     },
     0, {kJan}},
    {"EnterTakesTheCurrentEntry", {kJan, kAnna},
     [](SignerForm& form) {
         // Any message box fails this case: Enter in the grid must neither ask nor sign.
         const test::NothingShown<QMessageBox> noneShown("a message box");
         tabIntoHistory(form);
         // Taking the focus by Tab selects the current row, 0, so Down then moves to Jan.
         EXPECT_EQ(selectedRow(form), 0) << "the grid took the focus without showing its current row";
         press(Qt::Key_Down);
         EXPECT_EQ(selectedRow(form), 1);
         // The first Enter loads a copy of Jan and sends focus to the identifier; the second
         // Enter, pressed there, signs.
         press(Qt::Key_Return);
         ASSERT_TRUE(form.isVisible()) << "Enter in the history signed";
         EXPECT_EQ(form.editNazwisko().text(), "Kowalski");
         EXPECT_NE(form.Data(), form.history()[1]) << "Enter loaded the record itself";
         EXPECT_EQ(QApplication::focusWidget(), &form.editIdentyfikator());
         press(Qt::Key_Return);
     },
     1, {used(kJan), kAnna}},
    {"DeleteKeyAsksAndYesDeletes", {kJan, kAnna},
     [](SignerForm& form) {
         tabIntoHistory(form);
         press(Qt::Key_Down);
         // The answer is arranged before the key is pressed, because the modal question only lets
         // the press return once it is answered.
         MessageBoxSeen question;
         answerMessageBox(QMessageBox::Yes, &question);
         press(Qt::Key_Delete);
         // The question gone, the dialog is the active window again.
         test::activate(form);
         EXPECT_EQ(question.title, "Pytanie");
         // The question names the record it will delete by identifier, first name and surname.
         EXPECT_EQ(question.text, QString::fromUtf8("Czy na pewno usunąć zapis z historii?\n44051401458 Jan Kowalski"));
         EXPECT_EQ(question.icon, QMessageBox::Question);
         EXPECT_EQ(question.buttons, (QStringList{"Tak", "Nie"}));
         EXPECT_EQ(form.historyModel().rowCount(), 1);
         EXPECT_EQ(History(historyKey()).Count(), 1u) << "not deleted at once";
         // After the deletion Anna is the only row, she stays selected and the focus returns to
         // the grid; Escape then cancels with only Anna stored.
         EXPECT_EQ(selectedRow(form), 0);
         EXPECT_EQ(QApplication::focusWidget(), &form.viewHistory());
         press(Qt::Key_Escape);
     },
     0, {kAnna}},
    {"DeleteKeyAnsweredNoKeepsTheEntry", {kJan, kAnna},
     [](SignerForm& form) {
         // Without Down the current row is 0, Anna; No leaves both rows and both stored records.
         tabIntoHistory(form);
         MessageBoxSeen question;
         answerMessageBox(QMessageBox::No, &question);
         press(Qt::Key_Delete);
         test::activate(form);
         EXPECT_EQ(question.title, "Pytanie");
         EXPECT_EQ(form.historyModel().rowCount(), 2);
         press(Qt::Key_Escape);
     },
     0, {kJan, kAnna}},
    {"DeletedWhileInTheEditor", {kJan, kAnna},
     [](SignerForm& form) {
         // The editor is bound to Anna's own record. Deleting her row makes the signing store her
         // values anew as a fresh record, rank 3 kept, after Jan.
         clickCell(form, 0, DataRecordListModel::Edit);
         clickCell(form, 0, DataRecordListModel::Delete);
         click(&form.buttonSign());
     },
     1, {kJan, fresh(kAnna)}},
};

// Each case is reported under its name field, such as
// Reuse/HistoryReuseTest.StoresWhatTheRecordEqualitySays/DeleteColumn.
INSTANTIATE_TEST_SUITE_P(Reuse, HistoryReuseTest, testing::ValuesIn(kReuseCases),
                         [](const auto& tested) { return std::string(tested.param.name); });

// A valid PESEL of a person born on the given date.
std::string peselBornOn(int year, int month, int day)
{
    // The month carries the century: plus 80 before 1900, 0 for the 1900s, 20 for the 2000s, 40
    // for the 2100s and 60 after that.
    const int monthOffset = year < 1900 ? 80 : year < 2000 ? 0 : year < 2100 ? 20 : year < 2200 ? 40 : 60;
    const auto twoDigits = [](int value) {
        return std::string{static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
    };
    // Ten digits: the last two of the year, the offset month, the day, then the serial 0123; 31
    // December 1899 gives 9992310123.
    const std::string digits = twoDigits(year % 100) + twoDigits(month + monthOffset) + twoDigits(day) + "0123";
    // The check digit is 10 minus the weighted sum modulo 10, taken modulo 10 again so that a sum
    // ending in 0 gives 0; for 9992310123 the sum is 143, so the digit is 7.
    const int weights[] = {1, 3, 7, 9, 1, 3, 7, 9, 1, 3};
    int sum = 0;
    for (int i = 0; i < 10; ++i)
        sum += weights[i] * (digits[static_cast<std::size_t>(i)] - '0');
    return digits + static_cast<char>('0' + (10 - sum % 10) % 10);
}

TEST_F(AuthorizingDataSignerFormTest, AValidPeselFillsTheBirthDate)
{
    const struct {
        const char* name;
        std::string typed;
        QDate shown;
    } cases[] = {
        {"a PESEL", "44051401458", QDate(1944, 5, 14)},
        {"a PESEL with separators", "440514-01458", QDate(1944, 5, 14)},
        {"born in 2002", "02270803624", QDate(2002, 7, 8)},
        {"born before 1900", peselBornOn(1899, 12, 31), QDate(1900, 1, 1)},
        {"born after 2100", peselBornOn(2101, 1, 2), QDate(1900, 1, 1)},
        {"a wrong check digit", "44051401459", QDate(2000, 1, 1)},
        {"a NIP", "5260250274", QDate(2000, 1, 1)},
        {"blanks", "   ", QDate(2000, 1, 1)},
    };
    // Each case gets its own form over in-memory streams, not the export, so only the identifier
    // box is exercised and nothing is signed; each form is disposed before the next one is made.
    Parameters parameters;
    for (const auto& c : cases) {
        MemoryStream in{std::string(declaration_)}, out;
        SignerForm form(SignerHub::settingKey(), parameters, in, out, "pit37.xml");
        form.show();
        typeInto(form.editIdentyfikator(), QString::fromStdString(c.typed));
        // A PESEL for a date outside the picker's range moves the picker to its minimum, 1 January
        // 1900; a wrong check digit, a NIP or blanks leave the default of 1 January 2000.
        EXPECT_EQ(form.editDataUrodzenia().date(), c.shown) << c.name;
        // The date in the form's record must agree with the picker, so the panel and the record
        // cannot drift apart.
        const DateTime& bound = form.Data()->DataUrodzenia();
        EXPECT_EQ(QDate(bound.year(), bound.month(), bound.day()), c.shown) << c.name << ": the record";
        form.Dispose();
    }
}

TEST_F(AuthorizingDataSignerFormTest, AnInvalidRecordIsShownAndNothingIsSigned)
{
    const struct {
        const char* name;
        Typed typed;
        const char* warning;
        const char* identifierAfter;
    } cases[] = {
        {"no identifier", {"", "Jan", "Kowalski", {}, "1"},
         "Podanie identyfikatora podatkowego (NIP lub PESEL) jest wymagane!", ""},
        {"no NIP nor PESEL", {"abc", "Jan", "Kowalski", {}, "1"},
         "Podany identyfikator podatkowy abc nie jest NIP-em ani PESEL-em!", "abc"},
        {"a NIP with separators and no first name", {"526-025-02-74", "", "Kowalski", "6.05.1980", "1"},
         "Podanie pierwszego imienia jest wymagane!", "5260250274"},
        {"a PESEL with blanks and no surname", {"440514 01458", "Jan", "  ", {}, "1"},
         "Podanie nazwiska jest wymagane!", "44051401458"},
        {"born in the future", {"5260250274", "Jan", "Kowalski", "16.03.2024", "1"},
         "Data urodzenia musi być z przeszłości!", "5260250274"},
    };
    // Each case runs its own signing. 16.03.2024 is one day after kNow, so "the future" is judged
    // against the overridden clock.
    for (const auto& c : cases) {
        MessageBoxSeen warning;
        QString identifierAfter;
        const std::int32_t result = signFile(declaration_, [&](SignerForm& form) {
            typeRecord(form, c.typed);
            // OK is arranged before the click, since the warning is shown modally while Sign is
            // being handled.
            answerMessageBox(QMessageBox::Ok, &warning);
            click(&form.buttonSign());
            EXPECT_TRUE(form.isVisible()) << c.name;
            EXPECT_FALSE(form.SignSuccess()) << c.name;
            // The identifier left in the box shows how the form tidies it: separators and blanks
            // are dropped from a NIP or PESEL, and text that is neither stays as typed.
            identifierAfter = form.editIdentyfikator().text();
            click(&form.buttonCancel());
        });
        EXPECT_EQ(result, 0) << c.name;
        // Every invalid case gets the same titled warning box; only the text differs.
        EXPECT_EQ(warning.title, "Uwaga!") << c.name;
        EXPECT_EQ(warning.icon, QMessageBox::Warning) << c.name;
        EXPECT_EQ(warning.text, QString::fromUtf8(c.warning)) << c.name;
        EXPECT_EQ(identifierAfter, QString::fromUtf8(c.identifierAfter)) << c.name;
        EXPECT_FALSE(std::filesystem::exists(output())) << c.name;
        EXPECT_TRUE(storedHistory().empty()) << c.name;
    }
}

// What the user typed as the amount, what the box shows once left, what is
// signed and what the history keeps are one number.
TEST_F(AuthorizingDataSignerFormTest, TheAmountShownSignedAndStoredIsTheOneTyped)
{
    const struct {
        const char* typed;
        const char* shown;
        const char* amount;
    } cases[] = {
        {"1.234,56", "1\u00a0234,56", "1234.56"},
        {"1 234.5", "1\u00a0234,50", "1234.5"},
        {"1,234", "1,234", "1.234"},
        {"12,50", "12,50", "12.50"},
    };
    // In these cases, whichever of comma and point comes last is read as the decimal sign, and
    // spaces or the other sign group thousands: "1 234.5" is 1234.5 and "1,234" is 1.234. The box
    // shows at least two decimals ("1 234,50"), while the signed and stored amount keeps the scale
    // typed ("1234.5", "12.50").
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // The history is cleared on each pass, since each case expects exactly one stored record.
        SignerHub::settingKey().DeleteSubKeyTree(SignerForm::kSubKeyName, false);
        QString shown;
        ASSERT_EQ(signFile(declaration_,
                           [&](SignerForm& form) {
                               Typed typed;
                               typed.kwota = QString::fromUtf8(c.typed);
                               typeRecord(form, typed);
                               // Tab leaves the amount box so it is reformatted before its text is
                               // read.
                               QTest::keyClick(&form.editKwota(), Qt::Key_Tab);
                               shown = form.editKwota().text();
                               // Return in the identifier box signs, because Sign is the default
                               // button.
                               QTest::keyClick(&form.editIdentyfikator(), Qt::Key_Return);
                           }),
                  1)
            << test::lastErrorText();
        EXPECT_EQ(shown, QString::fromUtf8(c.shown));
        const auto elements = authorizingDataIn(test::readFile(output()));
        ASSERT_EQ(elements.size(), 1u);
        EXPECT_EQ(elements[0].Kwota.toString(), c.amount);
        const auto history = storedHistory();
        ASSERT_EQ(history.size(), 1u);
        EXPECT_EQ(history[0]->Kwota().toString(), c.amount);
    }
}

TEST_F(AuthorizingDataSignerFormTest, AnAmountThatIsNoNumberIsNotSignedUntilCorrected)
{
    MessageBoxSeen warning;
    const std::int32_t result = signFile(declaration_, [&](SignerForm& form) {
        Typed typed;
        typed.kwota = QStringLiteral("12,5.3");
        typeRecord(form, typed);
        answerMessageBox(QMessageBox::Ok, &warning);
        // Return tries to sign; the bad amount is refused with a warning and the dialog stays
        // open.
        QTest::keyClick(&form.editKwota(), Qt::Key_Return);
        EXPECT_TRUE(form.isVisible()) << "signed an amount that is no number";
        EXPECT_FALSE(form.SignSuccess());
        EXPECT_EQ(form.editKwota().text(), "12,5.3") << "the amount was changed";
        EXPECT_FALSE(std::filesystem::exists(output()));
        EXPECT_TRUE(storedHistory().empty());

        // The same dialog is still open, so the corrected amount signs within the one PodpiszPlik
        // call and the result is 1.
        typeInto(form.editKwota(), QStringLiteral("12,53"));
        QTest::keyClick(&form.editKwota(), Qt::Key_Return);
    });
    ASSERT_EQ(result, 1) << test::lastErrorText();
    EXPECT_EQ(warning.title, "Uwaga!");
    EXPECT_EQ(warning.icon, QMessageBox::Warning);
    EXPECT_EQ(warning.text, QString::fromUtf8("Podana kwota 12,5.3 nie jest poprawna!\nWpisz ją na przykład tak: "
                                              "1234,56 lub 1 234,56."));
    const auto elements = authorizingDataIn(test::readFile(output()));
    ASSERT_EQ(elements.size(), 1u);
    // The signed amount keeps the scale of the corrected text, two decimals.
    EXPECT_EQ(elements[0].Kwota.toString(), "12.53");
}

// The declaration signed once with `data` by the core itself, without the
// dialog's checks.
std::string signedWith(const std::string& document, const Stored& data, ItemChoiceType type = ItemChoiceType::PESEL)
{
    // Signs through SignerCore directly over in-memory streams, so no dialog shows and nothing
    // reaches the history; the result can carry data the dialog would refuse.
    Parameters parameters;
    MemoryStream in(document), out;
    ::sidrel::AuthorizingData::SignerCore core(parameters, &in, &out, "pit37.xml");
    const auto record = recordOf(data);
    // The identifier type is set here because this path has no dialog to choose between NIP and
    // PESEL.
    record->setTypIndentyfikatora(type);
    // A failed core signing fails the calling test through EXPECT, and the output buffer is still
    // returned.
    EXPECT_TRUE(core.Sign(*record));
    core.Dispose();
    return out.buffer();
}

TEST_F(AuthorizingDataSignerFormTest, TheSameDataInTheDocumentIsAskedAboutFirst)
{
    // signedOnce carries one authorizing-data element, so the dialog counts one existing signature
    // before anything is typed.
    const std::string signedOnce = signedWith(declaration_, kJan);
    MessageBoxSeen question;
    const std::int32_t result = signFile(signedOnce, [&](SignerForm& form) {
        EXPECT_EQ(form.buttonSignatures().text(), "Istniejące podpisy (1)");
        EXPECT_TRUE(form.buttonSignatures().isEnabled());
        // The question ignores the amount and the letter case of nothing.
        typeRecord(form, {"44051401458", "Jan", "Kowalski", {}, "5"});
        // No keeps the dialog open with nothing written or stored; Yes on the second click signs,
        // appending a second element after kJan's.
        answerMessageBox(QMessageBox::No, &question);
        click(&form.buttonSign());
        EXPECT_TRUE(form.isVisible()) << "No closed the dialog";
        EXPECT_FALSE(form.SignSuccess());
        EXPECT_FALSE(std::filesystem::exists(output())) << "No wrote the document";
        EXPECT_TRUE(storedHistory().empty());

        answerMessageBox(QMessageBox::Yes);
        click(&form.buttonSign());
    });
    ASSERT_EQ(result, 1) << test::lastErrorText();
    EXPECT_EQ(question.title, "Pytanie");
    EXPECT_EQ(question.text, QString::fromUtf8(kSignAgainQuestion));
    EXPECT_EQ(question.icon, QMessageBox::Question);
    EXPECT_EQ(question.buttons, (QStringList{"Tak", "Nie"}));
    const auto elements = authorizingDataIn(test::readFile(output()));
    ASSERT_EQ(elements.size(), 2u);
    expectElement(elements[0], kJan);
    expectElement(elements[1], with(kJan, [](Stored& s) { s.kwota = "5"; }));
    // Only the new signing is stored; the element already in the document never reaches the
    // history.
    EXPECT_EQ(storedHistory().size(), 1u);

    // Other data signs without a question.
    const test::NothingShown<QMessageBox> noneShown("a message box");
    // Anna's data differs from the kJan element in the document, so it signs at once, and the
    // guard above fails the test if any box appears.
    ASSERT_EQ(signFile(signedOnce,
                       [](SignerForm& form) {
                           typeRecord(form, {"02270803624", "Anna", "Nowak", {}, "10"});
                           click(&form.buttonSign());
                       }),
              1);
    EXPECT_EQ(authorizingDataIn(test::readFile(output())).size(), 2u);
}

TEST_F(AuthorizingDataSignerFormTest, AnInvalidRecordMatchingTheDocumentIsWarnedAskedAndNotSigned)
{
    // Another program signed with a birth date still to come.
    const Stored future = with(kJan, [](Stored& s) { s.dataUrodzenia = DateTime(2099, 6, 15); });
    // Signed by the core, which does not check the birth date, so the document holds data the
    // dialog calls invalid.
    const std::string signedOnce = signedWith(declaration_, future);
    // Whatever the answer to the sign-again question, the date warning stops the signing: the
    // dialog stays open, and Cancel then ends with 0, no output and no history.
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        MessageBoxSeen warning, question;
        const std::int32_t result = signFile(signedOnce, [&](SignerForm& form) {
            typeRecord(form, {"44051401458", "Jan", "Kowalski", "15.06.2099", "1"});
            // The boxes come in this order: the warning first, answered OK, then the question,
            // answered as this pass chooses.
            test::answerMessageBoxes({{QMessageBox::Ok, &warning}, {answer, &question}});
            click(&form.buttonSign());
            EXPECT_TRUE(form.isVisible()) << answer;
            EXPECT_FALSE(form.SignSuccess()) << answer;
            click(&form.buttonCancel());
        });
        EXPECT_EQ(result, 0) << answer;
        EXPECT_EQ(warning.title, "Uwaga!") << answer;
        EXPECT_EQ(warning.text, "Data urodzenia musi być z przeszłości!") << answer;
        EXPECT_EQ(question.title, "Pytanie") << answer;
        EXPECT_EQ(question.text, QString::fromUtf8(kSignAgainQuestion)) << answer;
        EXPECT_FALSE(std::filesystem::exists(output())) << answer;
        EXPECT_TRUE(storedHistory().empty()) << answer;
    }
}

TEST_F(AuthorizingDataSignerFormTest, WhatTheCoreRefusesIsRefusedBeforeAnyWindow)
{
    // The guard covers both exports, file and buffer, in every case.
    const test::NothingShown<QDialog> noneShown("a dialog");
    const struct {
        const char* name;
        std::string document;
        const char* fileName;
        std::int32_t code;
        const char* message;  // the start of the last error
    } cases[] = {
        {"a PDF", test::classicPdf(1), "umowa.pdf", -10, "Nieprawidłowy typ zawartości do podpisania - Dokument PDF!"},
        {"XML that is not well formed", "<Deklaracja><Rok>2023</Deklaracja>", "pit37.xml", -5,
         "Podczas analizowania podpisywanej treści napotkano problem!"},
    };
    for (const auto& c : cases) {
        const auto file = input(c.document, c.fileName);
        EXPECT_EQ(PodpiszPlik(0, 3, file.c_str(), output().c_str(), 0), c.code) << c.name;
        // rfind at position 0 checks that the last error starts with the expected message; text
        // after it may vary.
        EXPECT_EQ(test::lastErrorText().rfind(c.message, 0), 0u) << c.name << ": " << test::lastErrorText();
        EXPECT_FALSE(std::filesystem::exists(output())) << c.name;

        // block and size start non-null and non-zero, so nullptr and 0 after a refusal show that
        // the export cleared them.
        unsigned char* block = reinterpret_cast<unsigned char*>(0x1234);
        std::int32_t size = 5;
        EXPECT_EQ(PodpiszBufor(0, 3, reinterpret_cast<const unsigned char*>(c.document.data()),
                               static_cast<std::int32_t>(c.document.size()), &block, &size, c.fileName, 0),
                  c.code)
            << c.name;
        EXPECT_EQ(block, nullptr) << c.name;
        EXPECT_EQ(size, 0) << c.name;
        EXPECT_EQ(test::lastErrorText().rfind(c.message, 0), 0u) << c.name << ": " << test::lastErrorText();
    }
    // The dialog's key is made before the core refuses.
    EXPECT_TRUE(SignerHub::settingKey().OpenSubKey(SignerForm::kSubKeyName));
}

TEST_F(AuthorizingDataSignerFormTest, TheBufferFormHandsOverTheSignedDeclaration)
{
    std::string document = declaration_;
    test::whenShown<SignerForm>([](SignerForm& form) {
        typeRecord(form, {"5260250274", "Anna", "Nowak", "6.05.1980", "52 000"});
        click(&form.buttonSign());
    });
    unsigned char* block = nullptr;
    std::int32_t size = 0;
    ASSERT_EQ(PodpiszBufor(0, 3, reinterpret_cast<const unsigned char*>(document.data()),
                           static_cast<std::int32_t>(document.size()), &block, &size, "deklaracje/pit37.xml", 0),
              1)
        << test::lastErrorText();
    const std::string signedDocument(reinterpret_cast<const char*>(block), static_cast<std::size_t>(size));
    // The block is the caller's to release with LocalFree, which returns nullptr on success.
    EXPECT_EQ(LocalFree(block), nullptr);
    document.assign(document.size(), 'x');  // the host's buffer is not kept
    const auto elements = authorizingDataIn(signedDocument);
    ASSERT_EQ(elements.size(), 1u);
    // The ten-digit identifier is signed as a NIP, 6.05.1980 becomes 6 May 1980, and "52 000"
    // becomes "52000".
    expectElement(elements[0], {"5260250274", "Anna", "Nowak", DateTime(1980, 5, 6), "52000"}, ItemChoiceType::NIP);
    // Everything before the empty comment equals the declaration up to its last closing tag, so
    // the signed element was inserted there and the earlier bytes were left as they were.
    EXPECT_EQ(signedDocument.substr(0, signedDocument.find("<!---->")),
              declaration_.substr(0, declaration_.rfind("</Deklaracja>")));
}

TEST_F(AuthorizingDataSignerFormTest, EnterSignsAndEverythingElseClosesWithoutSigning)
{
    // Three ways to close without signing, each with a full record typed, so only the way of
    // closing decides the result.
    const std::pair<const char*, std::function<void(SignerForm&)>> closings[] = {
        {"Anuluj", [](SignerForm& form) { click(&form.buttonCancel()); }},
        {"Esc", [](SignerForm& form) { QTest::keyClick(&form.editNazwisko(), Qt::Key_Escape); }},
        {"close box", [](SignerForm& form) { form.close(); }},
    };
    for (const auto& [name, close] : closings) {
        EXPECT_EQ(signFile(declaration_,
                           [close = close](SignerForm& form) {
                               typeRecord(form, {});
                               close(form);
                           }),
                  0)
            << name;
        EXPECT_EQ(test::lastErrorText(), "") << name;
        EXPECT_FALSE(std::filesystem::exists(output())) << name;
        EXPECT_TRUE(storedHistory().empty()) << name;
    }
    // In the history grid only while it holds no entry for Enter to take.
    for (QWidget* (*where)(SignerForm&) : {+[](SignerForm& form) -> QWidget* { return &form.editKwota(); },
                                           +[](SignerForm& form) -> QWidget* { return &form.viewHistory(); }}) {
        // The store is cleared on each pass, so the grid is empty when Return is pressed in it and
        // Return signs there as anywhere else; with an entry it would load that entry instead, as
        // EnterTakesTheCurrentEntry shows.
        SignerHub::settingKey().DeleteSubKeyTree(SignerForm::kSubKeyName, false);
        EXPECT_EQ(signFile(declaration_,
                           [where](SignerForm& form) {
                               typeRecord(form, {});
                               where(form)->setFocus();
                               QTest::keyClick(where(form), Qt::Key_Return);
                           }),
                  1)
            << test::lastErrorText();
    }
    // Only the second pass's record remains, because the store was cleared before that pass.
    EXPECT_EQ(storedHistory().size(), 1u);
}

TEST_F(AuthorizingDataSignerFormTest, TheExistingSignaturesButtonListsThem)
{
    // Two elements signed by the core, Jan then Anna; rows[1] holds Anna, so the list follows the
    // order the signatures were made.
    const std::string signedTwice = signedWith(signedWith(declaration_, kJan), kAnna);
    std::vector<QStringList> rows;
    const std::int32_t result = signFile(signedTwice, [&](SignerForm& form) {
        EXPECT_EQ(form.buttonSignatures().text(), "Istniejące podpisy (2)");
        rows = test::listedSignatures(form, form.buttonSignatures());
        click(&form.buttonCancel());
    });
    EXPECT_EQ(result, 0);
    ASSERT_EQ(rows.size(), 2u);
    const QStringList& row = rows[1];
    // Each listed row has five columns; the fifth is not checked here.
    ASSERT_EQ(row.size(), 5);
    EXPECT_EQ(row[0], "Anna Nowak");
    EXPECT_EQ(row[1], "PESEL");
    EXPECT_EQ(row[2], "02270803624");
    EXPECT_EQ(row[3], "Dane autoryzujące");
}

TEST_F(AuthorizingDataSignerFormTest, AFailedSigningIsShownAndTheNextAttemptSigns)
{
    // The form is built by hand over an output stream whose first signing fails with a device
    // error, so both attempts happen within one run of the dialog.
    Parameters parameters;
    MemoryStream in{std::string(declaration_)};
    std::string written;
    test::FailingOnceStream out(&written);
    SignerForm form(SignerHub::settingKey(), parameters, in, out, "pit37.xml");
    MessageBoxSeen warning;
    test::whenShown<SignerForm>([&](SignerForm& shown) {
        typeRecord(shown, {});
        answerMessageBox(QMessageBox::Ok, &warning);
        click(&shown.buttonSign());
        EXPECT_TRUE(shown.isVisible()) << "a failed signing closed the dialog";
        EXPECT_FALSE(shown.SignSuccess());
        EXPECT_TRUE(storedHistory().empty()) << "a failed signing was recorded";
        click(&shown.buttonSign());
    });
    // run() returns Accepted after the second Sign; SignSuccess then reads true, and the history
    // holds only the successful signing.
    EXPECT_EQ(form.run(), QDialog::Accepted);
    form.Dispose();
    EXPECT_EQ(warning.title, "Uwaga!");
    // The warning shows the stream's error text unchanged.
    EXPECT_EQ(warning.text, "No space left on device");
    EXPECT_TRUE(form.SignSuccess());
    ASSERT_EQ(authorizingDataIn(written).size(), 1u);
    EXPECT_EQ(storedHistory().size(), 1u);
}

// The history is written once the declaration is signed: a store that
// cannot take it then neither fails the signing nor holds back its output.
TEST_F(AuthorizingDataSignerFormTest, AHistoryThatCannotBeWrittenLeavesTheSigningDone)
{
    // Each entry of forms signs through one of the two exports; the output is removed on each
    // pass, so a file left by the previous pass cannot stand in for this one's.
    const auto forms = test::bothSigningExports(3, input(declaration_), output(), declaration_, "pit37.xml");
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        std::filesystem::remove(output());
        test::whenShown<SignerForm>([](SignerForm& dialog) {
            test::activate(dialog);
            typeRecord(dialog, {});
            // Gone under the dialog's feet, as another program might do.
            SignerHub::settingKey().DeleteSubKeyTree(SignerForm::kSubKeyName);
            click(&dialog.buttonSign());
        });
        // The store vanishing must not show any message either, and the signing counts as done
        // with an empty last error.
        const test::NothingShown<QMessageBox> noneShown("a message box");
        std::string signedDocument;
        EXPECT_EQ(form.sign(signedDocument), 1) << test::lastErrorText();
        EXPECT_EQ(test::lastErrorText(), "");
        EXPECT_EQ(signedDocument, withTypedDefaults(declaration_));
    }
}

TEST_F(AuthorizingDataSignerFormTest, DisposingLeavesNoOutputOfAnUnfinishedSigning)
{
    Parameters parameters;
    // This form takes file paths instead of streams; disposing it before any signing must leave no
    // output file behind.
    SignerForm form(SignerHub::settingKey(), parameters, input(declaration_).string(), output().string());
    test::expectDisposalLeavesNoOutput(form, output());
}

// The process holds its settings store open for its whole life; another
// program takes the store away between two signings. The settings key and
// the next signing go on in the store that the path names now.
class StoreTakenAwaySigningTest : public AuthorizingDataSignerFormTest,
                                  public testing::WithParamInterface<test::StoreTakenAway> {};

TEST_P(StoreTakenAwaySigningTest, TheNextSigningRecordsItsDataInTheStoreAtThePath)
{
    // storeAtThePath reopens whatever file stands at the current-user store's path now, apart from
    // the store this process already holds open.
    const std::filesystem::path store = RegistryHive::currentUserFile();
    const auto storeAtThePath = [&] { return RegistryHive::open(store, "HKEY_CURRENT_USER")->root(); };
    const std::string component = TolmekRegistry::componentPath(TolmekRegistry::kSidrelComponentCodeId);
    // A forked child takes the store away, so this process still holds the old store open while
    // the path now names another.
    ASSERT_TRUE(test::runForked(1, [&](int) { GetParam().takeAway(store); }));

    // A value written through the settings key must appear in the store at the path, which shows
    // the key follows the path and not the store first opened.
    SignerHub::settingKey().CreateSubKey("Test").SetValue("po", RegistryValue::dword(2));
    const auto written = storeAtThePath().OpenSubKey(component + "\\Test");
    ASSERT_TRUE(written);
    EXPECT_EQ(written->GetValue("po"), RegistryValue::dword(2));

    ASSERT_EQ(signFile(declaration_,
                       [](SignerForm& form) {
                           typeRecord(form, {});
                           click(&form.buttonSign());
                       }),
              1)
        << test::lastErrorText();
    EXPECT_EQ(test::readFile(output()), withTypedDefaults(declaration_));
    // The history is read from the store at the path, not through settingKey, so a record left
    // only in the old store would not count.
    const History history(storeAtThePath().CreateSubKey(component + "\\" + SignerForm::kSubKeyName + "\\" +
                                                        SignerForm::kHistoryKeyName));
    ASSERT_EQ(history.Count(), 1u);
    EXPECT_EQ(history[0]->Identyfikator(), "44051401458");
}

INSTANTIATE_TEST_SUITE_P(Ways, StoreTakenAwaySigningTest, testing::ValuesIn(test::kStoresTakenAway),
                         [](const auto& parameter) { return std::string(parameter.param.name); });

// XML documents that Debian packages ship, made by other programs: the
// signed one is the input with the comment and the element before its
// last closing tag.
TEST_F(AuthorizingDataSignerFormTest, DocumentsFromDebianPackages)
{
    const struct {
        const char* path;
        const char* package;
        int signaturesBefore;
    } documents[] = {
        // An enveloped XML-DSig signature made by xmlsec.
        {"/usr/share/doc/libxmlsec1-dev/examples/sign1-res.xml", "libxmlsec1-dev", 1},
        {"/usr/share/cmake-3.25/Templates/MSBuild/nasm.xml", "cmake-data", 0},
        // Qt needs both: a document type with an internal subset, and one
        // naming an external DTD that is never loaded.
        {"/usr/share/mime/packages/freedesktop.org.xml", "shared-mime-info", 0},
        {"/usr/share/X11/xkb/rules/evdev.xml", "xkb-data", 0},
    };
    // tried counts the documents present, so a machine with none of them fails at the end instead
    // of passing with nothing signed.
    int tried = 0;
    for (const auto& d : documents) {
        if (!std::filesystem::exists(d.path)) {
            // A missing file is only noted, because the installed packages differ from machine to
            // machine.
            std::printf("[   NOTE   ] %s of %s is not installed\n", d.path, d.package);
            continue;
        }
        ++tried;
        const std::string document = test::readFile(d.path);
        bool shown = false;
        const std::int32_t result = signFile(document, [&](SignerForm& form) {
            shown = true;
            // The count of existing signatures includes the enveloped XML-DSig signature of the
            // first document.
            EXPECT_EQ(form.buttonSignatures().text(),
                      QStringLiteral("Istniejące podpisy (%1)").arg(d.signaturesBefore)) << d.path;
            typeRecord(form, {});
            click(&form.buttonSign());
        });
        ASSERT_EQ(result, 1) << d.path << ": " << test::lastErrorText();
        EXPECT_TRUE(shown);
        EXPECT_EQ(test::readFile(output()), withTypedDefaults(document)) << d.path;
    }
    EXPECT_GT(tried, 0) << "no document of the packages is installed";
}

// The rows of the history grid as a child process prints them.
constexpr const char* kRowMark = "HISTORY ROW: ";

// Run by TheHistorySurvivesTheProcess in a process of its own: opens the
// dialog over the parent's registry and prints its rows.
TEST(AuthorizingDataChildProcess, DISABLED_ShowsTheHistory)
{
    // The parent passes its XDG_CONFIG_HOME through this variable; setting it before
    // test::application makes this process use the parent's settings.
    const char* parentConfig = std::getenv(kParentConfigHome);
    ASSERT_NE(parentConfig, nullptr);
    setenv("XDG_CONFIG_HOME", parentConfig, 1);
    test::application();
    Parameters parameters;
    MemoryStream in{test::taxDeclaration()}, out;
    test::whenShown<SignerForm>([](SignerForm& form) {
        const QAbstractItemModel& model = *form.viewHistory().model();
        // Each row prints as the mark, then identifier and surname, each followed by a semicolon,
        // as in "HISTORY ROW: 44051401458;Kowalski;".
        for (int row = 0; row < model.rowCount(); ++row) {
            std::string line = kRowMark;
            for (const int column : {DataRecordListModel::Identyfikator, DataRecordListModel::Nazwisko})
                line += model.index(row, column).data().toString().toStdString() + ";";
            std::printf("%s\n", line.c_str());
        }
        // Flushed before Cancel, so the lines are in the output the parent captures before the
        // dialog closes.
        std::fflush(stdout);
        click(&form.buttonCancel());
    });
    SignerForm form(SignerHub::settingKey(), parameters, in, out, "pit37.xml");
    // Cancel makes run() return Rejected, so the child signs nothing and leaves the history as the
    // parent stored it.
    EXPECT_EQ(form.run(), QDialog::Rejected);
    form.Dispose();
}

TEST_F(AuthorizingDataSignerFormTest, TheHistorySurvivesTheProcess)
{
    // Signed in this process: Anna once, then Jan twice (rank 1).
    for (const Typed& typed : {Typed{"02270803624", "Anna", "Nowak", {}, "10"}, Typed{"44051401458", "Jan", "Kowalski", {}, "1"},
                               Typed{"44051401458", "Jan", "Kowalski", {}, "1"}}) {
        ASSERT_EQ(signFile(declaration_,
                           [typed](SignerForm& form) {
                               typeRecord(form, typed);
                               click(&form.buttonSign());
                           }),
                  1)
            << test::lastErrorText();
    }
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(configHome, nullptr);
    const test::ScopedEnvironment parent(kParentConfigHome, std::string(configHome));
    // The child is this same test binary, found through /proc/self/exe and run with only the
    // disabled child test selected.
    const test::ProcessResult child =
        test::runProcess({std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_also_run_disabled_tests",
                          "--gtest_filter=AuthorizingDataChildProcess.DISABLED_ShowsTheHistory"});
    ASSERT_EQ(child.exitCode, 0) << child.output;
    std::vector<std::string> rows;
    std::istringstream lines(child.output);
    // Lines without the mark, such as gtest's own output, are dropped.
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(kRowMark, 0) == 0)
            rows.push_back(line.substr(std::strlen(kRowMark)));
    // Jan is listed first although Anna was stored first, so the child's grid shows the records
    // sorted by rank and not in storage order.
    EXPECT_EQ(rows, (std::vector<std::string>{"44051401458;Kowalski;", "02270803624;Nowak;"})) << child.output;
}

}  // namespace
}  // namespace sidrel::ui
