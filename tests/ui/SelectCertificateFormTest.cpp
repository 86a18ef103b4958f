/*
 * Drives the certificate selection dialog through a fixture that issues test certificates into a
 * vector, fixes the clock and time zone at a summer afternoon in Poland, and keeps pick counts in
 * a registry hive in a temporary folder. The form lists the certificates when it is built and
 * again only on F5, so most tests fill the vector first. Tests that run the modal dialog register
 * a whenShown callback before calling run; that callback clicks or types into the shown form and
 * ends it.
 */
#include "forms/SelectCertificateForm.h"

#include "base/Clock.h"
#include "classes/CertificateInfo.h"
#include "forms/CertificateDetailsDialog.h"
#include "models/CertificateListModel.h"
#include "registry/RegistryHive.h"

#include "PaintedText.h"
#include "UiTestSupport.h"
#include "support/ScopedTimeZone.h"
#include "support/TempDir.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

namespace sidrel::ui {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// "Now" in these tests: 15 June 2030, 14:00 in Poland (summer time).
const sys_seconds kNow = sys_days{2030y / June / 15} + 12h;
// Local midnight 90 days before today: 17 March 2030, 00:00 CET.
const sys_seconds kTodayMinus90Days = sys_days{2030y / March / 16} + 23h;

// The selection dialog with its automatic selection reachable.
class TestForm : public SelectCertificateForm {
public:
    using SelectCertificateForm::AutoSelectCertificate;
    using SelectCertificateForm::SelectCertificateForm;
};

// Member order matters: the zone and clock overrides exist before any test body issues dates, and
// folder_ is declared before hive_ because the hive's file lies inside it.
class SelectCertificateFormTest : public testing::Test {
protected:
    void SetUp() override { test::application(); }

    // The default key usage makes the certificate fit for signing, while keyEncipherment alone
    // makes the form treat it as unsuitable. It returns a copy, because a later push_back can move
    // the vector's elements.
    sidrel::Certificate add(const std::string& name, sys_seconds notBefore, sys_seconds notAfter,
                            const std::string& keyUsage = "critical,digitalSignature,nonRepudiation")
    {
        test::CertificateRequest request = test::signingRequest(name, notBefore, notAfter);
        request.keyUsage = keyUsage;
        store_.push_back(test::issueCertificate(request));
        return store_.back();
    }
    // Valid from 30 days before kNow; the default 365 days left gives the ok picture, while
    // days(3) gives the near-expiry picture seen in the unsuitable test.
    sidrel::Certificate addValid(const std::string& name, days left = days(365))
    {
        return add(name, kNow - days(30), kNow + left);
    }

    RegistryKey key() const { return hive_->root().CreateSubKey("QualifiedSignature"); }
    // Writes the pick count as a DWORD named by the serial number text, the same form the dialog
    // writes after an accepted pick.
    void setRank(const sidrel::Certificate& certificate, std::uint32_t rank) const
    {
        key().CreateSubKey("CertificateRanking").SetValue(certificate.SerialNumberText(), RegistryValue::dword(rank));
    }
    // The lambda returns store_ by value on each call, so certificates added after the form is
    // built appear only when the form lists again.
    CertificateStoreLister lister()
    {
        return [this] { return store_; };
    }

    // Names in model row order, which after filtering and sorting is the order the grid shows.
    static std::vector<std::string> listed(const SelectCertificateForm& form)
    {
        std::vector<std::string> names;
        for (const CertificateInfo& row : form.model().rows())
            names.push_back(row.ForWho());
        return names;
    }
    // Reads the picture's name rather than the image, so tests compare names such as
    // certificate_business_ok.
    static QString picture(const SelectCertificateForm& form, int row, int column = CertificateListModel::Status)
    {
        return form.model().index(row, column).data(CertificateListModel::PictureNameRole).toString();
    }
    static QVariant tooltip(const SelectCertificateForm& form, int row, int column)
    {
        return form.model().index(row, column).data(Qt::ToolTipRole);
    }
    static void select(SelectCertificateForm& form, int row)
    {
        form.grid().selectRow(row);
    }
    static void clickCell(SelectCertificateForm& form, int row, int column, bool twice = false)
    {
        const QRect cell = form.grid().visualRect(form.model().index(row, column));
        // A double click is a click followed by the double-click event.
        QTest::mouseClick(form.grid().viewport(), Qt::LeftButton, {}, cell.center());
        if (twice)
            QTest::mouseDClick(form.grid().viewport(), Qt::LeftButton, {}, cell.center());
    }

    // Fixing both the zone and "now" makes local midnight, the 90-day boundary and the shown dates
    // the same on any machine.
    test::ScopedTimeZone zone_{test::kPolishTimeZone};
    Clock::Override clock_{DateTime::fromTimePointUtc(kNow)};
    test::TempDir folder_;
    // A fresh database file for each test, so no pick counts carry over between tests.
    std::shared_ptr<RegistryHive> hive_ = RegistryHive::open(folder_ / "registry.sqlite", "HKEY_CURRENT_USER");
    std::vector<sidrel::Certificate> store_;
};

TEST_F(SelectCertificateFormTest, LaysOutTheDialogAsDesigned)
{
    addValid("Jan Testowy");
    TestForm form(key(), lister());
    EXPECT_EQ(form.windowTitle(), "Wybierz certyfikat");
    EXPECT_EQ(form.size(), QSize(784, 410));
    EXPECT_EQ(form.minimumSize(), QSize(784, 261));
    QStringList headers;
    for (int column = 0; column < form.model().columnCount(); ++column)
        headers << form.model().headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(headers, QStringList({"Stan", "Wystawiony dla", "Wystawiony przez", "Ważny od", "Ważny do",
                                    "Klucz prywatny", "Numer seryjny"}));
    EXPECT_EQ(form.grid().horizontalHeader()->sectionSize(CertificateListModel::Status), 66);
    EXPECT_EQ(form.grid().horizontalHeader()->sectionSize(CertificateListModel::PrivateKey), 65);
    EXPECT_EQ(form.ButtonSelectText(), "Wybierz");
    form.setButtonSelectText("Podpisz");
    EXPECT_EQ(form.selectButton().text(), "Podpisz");
    EXPECT_EQ(form.cancelButton().text(), "Anuluj");
    EXPECT_EQ(form.hideExpiredBox().text(), "Ukryj przeterminowane więcej niż 90 dni");
    EXPECT_EQ(form.hideUnsuitableBox().text(), "Ukryj nieprzeznaczone do podpisu");
    EXPECT_TRUE(form.hideExpiredBox().isChecked());
    EXPECT_TRUE(form.hideUnsuitableBox().isChecked());
    EXPECT_TRUE(form.selectButton().isDefault());
    // The ID column shows the same serial number text that names the ranking values.
    EXPECT_EQ(form.model().index(0, CertificateListModel::ID).data().toString().toStdString(),
              store_[0].SerialNumberText());
}

TEST_F(SelectCertificateFormTest, TheNinetyDayBoxHidesOnlyLongExpiredCertificates)
{
    // Boundary trace: kTodayMinus90Days is 17 March 00:00 local, and 17 March plus 90 days (14 +
    // 30 + 31 + 15) is 15 June 00:00, today's local midnight. A certificate ending exactly there
    // is hidden; one ending a second later is listed.
    add("Koniec 89 dni temu", kNow - days(400), kNow - days(89));
    add("Koniec plus 90 dni to dzisiejsza północ", kNow - days(400), kTodayMinus90Days);
    add("Sekunde po granicy", kNow - days(400), kTodayMinus90Days + 1s);
    add("Jeszcze nie ważny", kNow + days(1), kNow + days(400));
    TestForm form(key(), lister());

    // The not-yet-valid certificate is not affected by the box, and the three rows run from the
    // latest expiry down.
    EXPECT_EQ(listed(form),
              (std::vector<std::string>{"Jeszcze nie ważny", "Koniec 89 dni temu", "Sekunde po granicy"}));
    // Expired and not-yet-valid rows share the warning picture.
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(picture(form, row), "certificate_business_warning") << row;
    EXPECT_EQ(tooltip(form, 0, CertificateListModel::ForWho).toString(), "Certyfikat jest przeterminowany.");

    // Unchecking the box relists at once, with no reload, and brings back the row hidden at the
    // boundary.
    form.hideExpiredBox().setChecked(false);
    EXPECT_EQ(listed(form).size(), 4u);
}

TEST_F(SelectCertificateFormTest, UnsuitableCertificatesComeLastAndCannotBeSelected)
{
    add("Adam Nieprzeznaczony", kNow - days(30), kNow + days(300), "critical,keyEncipherment");
    addValid("Zofia Podpisująca");
    addValid("Ewa Kończąca", days(3));
    TestForm form(key(), lister());
    // Ewa's certificate ends in 3 days and Zofia's in 365, yet Ewa comes first; the orders
    // expected in this file fit rank descending, then name, then later expiry.
    EXPECT_EQ(listed(form), (std::vector<std::string>{"Ewa Kończąca", "Zofia Podpisująca"}));
    EXPECT_EQ(picture(form, 0), "certificate_business_time");
    EXPECT_EQ(picture(form, 1), "certificate_business_ok");
    // A row with nothing to warn about has no tooltip at all, not an empty one.
    EXPECT_FALSE(tooltip(form, 1, CertificateListModel::FromWho).isValid());

    form.hideExpiredBox().setChecked(false);
    form.hideUnsuitableBox().setChecked(false);
    // With both boxes off, the unsuitable row is still placed after every suitable one.
    EXPECT_EQ(listed(form),
              (std::vector<std::string>{"Ewa Kończąca", "Zofia Podpisująca", "Adam Nieprzeznaczony"}));
    EXPECT_EQ(picture(form, 2), "certificate_business_remove");
    // The unsuitable tooltip is given on the ID column as well as on ForWho.
    EXPECT_EQ(tooltip(form, 2, CertificateListModel::ID).toString(),
              "Certyfikat nie jest przeznaczony do podpisywania.");

    // Loading selects row 0.
    EXPECT_EQ(form.grid().selectionModel()->selectedRows().front().row(), 0);  // the first row after a load
    EXPECT_TRUE(form.selectButton().isEnabled());
    // Selecting the unsuitable row disables the button, and moving back to a suitable row enables
    // it again.
    select(form, 2);
    EXPECT_FALSE(form.selectButton().isEnabled());
    select(form, 1);
    EXPECT_TRUE(form.selectButton().isEnabled());
}

TEST_F(SelectCertificateFormTest, MorePicksSortFirstThenTheLaterExpiry)
{
    // The counts are written before the form exists; the form reads them while it loads.
    setRank(addValid("Adam Dwa Razy"), 2);
    setRank(addValid("Zenon Trzy Razy"), 3);
    const auto shorter = addValid("Jan Kowalski", days(100));
    const auto longer = addValid("Jan Kowalski", days(300));
    TestForm form(key(), lister());

    // Rank 3 comes before rank 2. The two unranked Jan Kowalski rows share a name, so only expiry
    // orders them, with 300 days before 100.
    EXPECT_EQ(listed(form),
              (std::vector<std::string>{"Zenon Trzy Razy", "Adam Dwa Razy", "Jan Kowalski", "Jan Kowalski"}));
    EXPECT_EQ(form.model().row(0).Rank(), 3u);
    EXPECT_EQ(form.model().row(1).Rank(), 2u);
    EXPECT_EQ(form.model().row(2).Certificate(), longer);
    EXPECT_EQ(form.model().row(3).Certificate(), shorter);
}

TEST_F(SelectCertificateFormTest, ACancelledSelectCountsNothingAndKeepsTheDialogOpen)
{
    const auto zofia = addValid("Zofia Podpisująca");
    TestForm form(key(), lister());
    int presses = 0;
    // Only the first press is cancelled: ++presses gives 1, so cancel is true, and then 2 on the
    // second press, so false.
    form.addButtonSelectClickHandler([&](bool& cancel) { cancel = ++presses == 1; });
    test::whenShown<TestForm>([&](TestForm& shown) {
        QTest::mouseClick(&shown.selectButton(), Qt::LeftButton);
        EXPECT_TRUE(shown.isVisible());
        EXPECT_EQ(shown.SelectedCertificate(), zofia);
        // The cancelled press wrote no count.
        EXPECT_EQ(CertificateInfo::GetRanking(key(), zofia), 0u);
        QTest::mouseClick(&shown.selectButton(), Qt::LeftButton);
    });
    EXPECT_EQ(form.run(), QDialog::Accepted);
    EXPECT_EQ(presses, 2);
    // After the accepted press the count is stored as a DWORD of 1.
    EXPECT_EQ(key().OpenSubKey("CertificateRanking")->GetValue(zofia.SerialNumberText()), RegistryValue::dword(1));
}

TEST_F(SelectCertificateFormTest, AutomaticSelectionFindsTheCertificateByThumbprintInAnyCase)
{
    setRank(addValid("Adam Najczęstszy"), 5);
    const auto zofia = addValid("Zofia Podpisująca");
    TestForm form(key(), lister());
    test::whenShown<TestForm>([&](TestForm& shown) {
        // The lowercased thumbprint still matches. Adam's rank of 5 puts him at row 0, so this
        // success shows the lookup is by thumbprint, not by the current selection.
        EXPECT_TRUE(shown.AutoSelectCertificate(QString::fromStdString(zofia.Thumbprint()).toLower().toStdString()));
    });
    EXPECT_EQ(form.run(), QDialog::Accepted);
    EXPECT_EQ(form.SelectedCertificate(), zofia);
    // An automatic pick counts like a press, so the ranking goes from nothing to 1.
    EXPECT_EQ(CertificateInfo::GetRanking(key(), zofia), 1u);
}

TEST_F(SelectCertificateFormTest, AutomaticSelectionOfAnUnlistedCertificateLeavesTheSelectionAlone)
{
    addValid("Adam Pierwszy");
    const auto hidden = add("Dawno nieważny", kNow - days(400), kNow - days(200));
    const auto unsuitable = add("Bez podpisu", kNow - days(30), kNow + days(300), "critical,keyEncipherment");
    TestForm form(key(), lister());
    int presses = 0;
    form.addButtonSelectClickHandler([&](bool&) { ++presses; });
    test::whenShown<TestForm>([&](TestForm& shown) {
        EXPECT_FALSE(shown.AutoSelectCertificate(hidden.Thumbprint()));
        EXPECT_FALSE(shown.AutoSelectCertificate(std::nullopt));
        EXPECT_FALSE(shown.AutoSelectCertificate(std::string(40, '0')));
        // Three failed lookups, one of them for a certificate hidden by the 90-day box, leave row
        // 0 selected.
        EXPECT_EQ(shown.grid().selectionModel()->selectedRows().front().row(), 0);

        shown.hideUnsuitableBox().setChecked(false);
        // Once it is listed, the unsuitable certificate is found and selected, but it does not
        // accept the dialog; the handler never runs.
        EXPECT_TRUE(shown.AutoSelectCertificate(unsuitable.Thumbprint()));  // found, not pressed
        EXPECT_EQ(shown.grid().selectionModel()->selectedRows().front().row(), 1);
        EXPECT_TRUE(shown.isVisible());
        shown.reject();
    });
    EXPECT_EQ(form.run(), QDialog::Rejected);
    EXPECT_EQ(presses, 0);
}

TEST_F(SelectCertificateFormTest, WithoutAKeyEveryRankIsZeroAndNothingIsCounted)
{
    const auto zofia = addValid("Zofia Podpisująca");
    setRank(zofia, 3);
    // With no key the form reads every rank as 0 and writes none, so the stored 3 survives an
    // accepted pick.
    TestForm form(std::nullopt, lister());
    EXPECT_EQ(form.model().row(0).Rank(), 0u);
    test::whenShown<TestForm>([](TestForm& shown) { QTest::mouseClick(&shown.selectButton(), Qt::LeftButton); });
    EXPECT_EQ(form.run(), QDialog::Accepted);
    EXPECT_EQ(CertificateInfo::GetRanking(key(), zofia), 3u);
}

TEST_F(SelectCertificateFormTest, EnterAndDoubleClickSelectF5ReloadsEscapeWaitsForPermission)
{
    addValid("Zofia Podpisująca");
    TestForm form(key(), lister());
    // Added after the form loaded, so it stays out of the list until F5.
    addValid("Adam Dodany");
    test::whenShown<TestForm>([&](TestForm& shown) {
        EXPECT_EQ(shown.model().rowCount(), 1);
        QTest::keyClick(&shown.grid(), Qt::Key_F5);
        EXPECT_EQ(shown.model().rowCount(), 2);
        addValid("Ewa Trzecia");
        // F5 reloads even when focus is on a check box rather than the grid.
        QTest::keyClick(&shown.hideExpiredBox(), Qt::Key_F5);
        EXPECT_EQ(shown.model().rowCount(), 3);
        // By default Escape does not close the dialog; setCancelOnEscape(true) below changes that.
        QTest::keyClick(&shown.grid(), Qt::Key_Escape);
        EXPECT_TRUE(shown.isVisible());
        // Return presses the default select button and accepts the selected row.
        QTest::keyClick(&shown.grid(), Qt::Key_Return);
    });
    EXPECT_EQ(form.run(), QDialog::Accepted);

    // A double click on row 1 selects that row and accepts it in one gesture.
    test::whenShown<TestForm>([&](TestForm& shown) { clickCell(shown, 1, CertificateListModel::ForWho, true); });
    EXPECT_EQ(form.run(), QDialog::Accepted);
    EXPECT_EQ(form.SelectedCertificate(), form.model().row(1).Certificate());

    form.setCancelOnEscape(true);
    test::whenShown<TestForm>([&](TestForm& shown) { QTest::keyClick(&shown.grid(), Qt::Key_Escape); });
    EXPECT_EQ(form.run(), QDialog::Rejected);
}

TEST_F(SelectCertificateFormTest, ClickingTheStatusPictureShowsTheCertificate)
{
    // The Polish locale gives the dd.MM.yyyy HH:mm dates checked below.
    const test::ScopedDefaultLocale polish(QLocale(QLocale::Polish, QLocale::Poland));
    // 6 May 2030, 09:05 and 9 July 2030, 08:00 in Poland.
    test::CertificateRequest request = test::signingRequest("Zofia Podpisująca", sys_days{2030y / May / 6} + 7h + 5min,
                                                            sys_days{2030y / July / 9} + 6h);
    request.extendedKeyUsage = "1.3.6.1.4.1.311.10.3.12";
    // Passing false issues the certificate without a private key, which gives key_error here and
    // "brak" in the details.
    store_.push_back(test::issueCertificate(request, false));
    const sidrel::Certificate& zofia = store_.back();
    TestForm form(key(), lister());
    EXPECT_EQ(picture(form, 0, CertificateListModel::PrivateKey), "key_error");
    // 07:05 UTC shows as 09:05 because the zone is on summer time, two hours ahead of UTC.
    EXPECT_EQ(form.model().index(0, CertificateListModel::ValidFrom).data().toString(), "06.05.2030 09:05");
    EXPECT_EQ(form.model().index(0, CertificateListModel::ValidTo).data().toString(), "09.07.2030 08:00");
    bool shownDetails = false;
    test::whenShown<TestForm>([&](TestForm& shown) {
        // Registered before the click that opens the details dialog; the callback rejects that
        // dialog once its fields are checked.
        test::whenShown<CertificateDetailsDialog>([&](CertificateDetailsDialog& details) {
            shownDetails = true;
            std::map<QString, QString> fields(details.fields().begin(), details.fields().end());
            EXPECT_EQ(fields["Odcisk palca (SHA-1)"].toStdString(), zofia.Thumbprint());
            EXPECT_EQ(fields["Numer seryjny"].toStdString(), zofia.SerialNumberText());
            EXPECT_EQ(fields["Użycie klucza"], "Podpis cyfrowy, Niezaprzeczalność");
            EXPECT_EQ(fields["Rozszerzone użycie klucza"], "Podpisywanie dokumentów (1.3.6.1.4.1.311.10.3.12)");
            EXPECT_EQ(fields["Klucz prywatny"], "brak");
            EXPECT_TRUE(fields["Wystawiony przez"].contains("Sidrel UI Test CA"));
            EXPECT_EQ(fields["Ważny od"], "06.05.2030 09:05");
            EXPECT_EQ(fields["Ważny do"], "09.07.2030 08:00");
            details.reject();
        });
        // A single click on the Status cell opens the details without choosing the certificate, so
        // the form stays open.
        clickCell(shown, 0, CertificateListModel::Status);
        EXPECT_TRUE(shown.isVisible());
        shown.reject();
    });
    EXPECT_EQ(form.run(), QDialog::Rejected);
    // Fails the test if the click never opened the details, which would otherwise leave the inner
    // checks unrun.
    EXPECT_TRUE(shownDetails);
}

TEST_F(SelectCertificateFormTest, AStoreThatCannotBeListedFailsTheConstruction)
{
    // The constructor lists at once, so the lister's exception escapes from construction.
    const auto broken = [] () -> std::vector<sidrel::Certificate> {
        throw CryptoError("Magazyn niedostępny", CryptoError::kFailure);
    };
    EXPECT_THROW(TestForm(key(), broken), CryptoError);
}

TEST_F(SelectCertificateFormTest, TheKeyPictureTellsWhetherAPrivateKeyIsThere)
{
    addValid("Z kluczem");
    store_.push_back(test::issueCertificate(test::signingRequest("Bez klucza", kNow - days(3), kNow + days(300)),
                                            false));
    TestForm form(key(), lister());
    // Bez klucza expires sooner but comes first, another case where the name orders rows before
    // the expiry. ASSERT stops the test if the order differs, because the row indices below depend
    // on it.
    ASSERT_EQ(listed(form), (std::vector<std::string>{"Bez klucza", "Z kluczem"}));
    EXPECT_EQ(picture(form, 0, CertificateListModel::PrivateKey), "key_error");
    EXPECT_EQ(picture(form, 1, CertificateListModel::PrivateKey), "key_ok");
    // A certificate without a key may still be selected.
    EXPECT_TRUE(form.selectButton().isEnabled());
}

TEST_F(SelectCertificateFormTest, ANameTooLongForItsColumnWrapsInsideAWordInsteadOfBeingCut)
{
    const std::string names[] = {"Brzęczyszczykiewicz-Łękawski", "Grzegorz Brzęczyszczykiewicz-Łękawski",
                                 "Konstantynopolitańczykowianeczka"};
    for (const std::string& name : names)
        addValid(name);
    TestForm form(key(), lister());
    // Checked both at the minimum size and at the default dialog size.
    for (const QSize size : {form.minimumSize(), QSize(784, 410)}) {
        form.resize(size);
        form.show();
        QCoreApplication::processEvents();
        const std::vector<test::PaintedText> texts = test::paintedTexts(form);
        for (int row = 0; row < form.model().rowCount(); ++row) {
            const QModelIndex index = form.model().index(row, CertificateListModel::ForWho);
            QRect local = form.grid().visualRect(index);
            // The cell is mapped from viewport to form coordinates so it can be compared with the
            // painted boxes.
            const QRectF cell(QRect(form.grid().viewport()->mapTo(&form, local.topLeft()), local.size()));
            QString shown;
            std::set<qreal> lines;
            for (const test::PaintedText& run : test::textsCentredIn(texts, cell)) {
                // Each painted piece counted for this cell must lie wholly inside it, so no part
                // of the name is clipped.
                EXPECT_TRUE(cell.contains(run.box)) << "\"" << run.text.toStdString() << "\" leaves its cell";
                shown += run.text;
                lines.insert(run.box.top());
            }
            const QString name = index.data().toString();
            // Spaces are dropped on both sides because wrapping may drop or move them; what
            // remains must be the whole name, so no letter was cut.
            EXPECT_EQ(shown.remove(' ').toStdString(), QString(name).remove(' ').toStdString()) << "at " << size.width() << " px";
            // Two or more distinct line tops show that the name wrapped rather than being squeezed
            // onto one line.
            EXPECT_GE(lines.size(), 2u) << name.toStdString() << " at " << size.width() << " px";
        }
    }
}

}  // namespace
}  // namespace sidrel::ui
