// The authorizing-data history in the registry: its stored form, its order,
// what a failed or a concurrent write leaves behind, records that cannot be
// read back, and the table model over it.
#include "authorizingdata/DataRecordLayout.h"
#include "authorizingdata/SignerForm.h"
#include "forms/GridLook.h"
#include "io/MemoryStream.h"
#include "models/DataRecordListModel.h"
#include "registry/RegistryHive.h"
#include "registry/TolmekRegistry.h"

#include "AuthorizingDataRecords.h"
#include "UiTestSupport.h"
#include "support/AuthorizingDataSamples.h"
#include "support/ChildProcess.h"
#include "support/ScopedTimeZone.h"
#include "support/TempDir.h"

#include <sidrel/sig_api.h>
#include <sidrel/sig_ui.h>

#include <QAbstractItemModelTester>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace sidrel::ui {
namespace {

using ::sidrel::AuthorizingData::DataRecord;
using AuthorizingData::DataRecordLayout;
using AuthorizingData::DataRecordSource;
using AuthorizingData::Forms::SignerForm;
using History = RegistryCollection<DataRecord, DataRecordLayout>;

using test::expectRecord;
using test::recordOf;
using test::RecordValues;

// Each test gets a fresh temporary folder with a registry database. hive_ and key_ are the test's
// own connection to the history key, and open() makes another connection to the same file, which
// stands for a second holder or process. Members are initialised in declaration order, so folder_
// exists before open() runs for hive_, and hive_ exists before key_.
class AuthorizingDataHistoryTest : public testing::Test {
protected:
    std::shared_ptr<RegistryHive> open() const { return RegistryHive::open(folder_ / "registry.sqlite", "HKCU"); }
    RegistryKey historyKey(const std::shared_ptr<RegistryHive>& hive) const
    {
        // The tests rely on this reaching the same stored key through any connection, whether or
        // not it already exists.
        return hive->root().CreateSubKey("AuthorizingData\\History");
    }
    // Subkey names as stored, used to check what a write left behind whatever the collection in
    // memory holds.
    std::vector<std::string> storedNames() const { return key_.GetSubKeyNames(); }

    test::TempDir folder_;
    std::shared_ptr<RegistryHive> hive_ = open();
    RegistryKey key_ = historyKey(hive_);
};

TEST_F(AuthorizingDataHistoryTest, RecordsReadBackExactlyThroughAnotherConnection)
{
    // In the Polish zone a Local time takes an offset of +01:00 or +02:00, and 02:30 on 29 October
    // 2023 happens twice.
    const test::ScopedTimeZone zone(test::kPolishTimeZone);
    // Values go in stored order: Identyfikator, PierwszeImie, Nazwisko, DataUrodzenia, Kwota,
    // DataZapisu, DataUzycia, Rank. The cases reach the edges: empty texts with default dates, the
    // largest amount 2^96 − 1, a seven-digit fraction of a second, the largest DWORD rank, and a
    // scale kept as written.
    const std::pair<const char*, RecordValues> cases[] = {
        {"a new record", {"", "", "", DateTime(2000, 1, 1), "0", DateTime(), DateTime(), 0}},
        {"Polish letters and the largest amount",
         {"5260250274", "Łukasz", "Gęślą-Żółć", DateTime(1980, 5, 6), "79228162514264337593543950335",
          DateTime(2024, 3, 1, 10, 30, 15, 1234567, DateTimeKind::Local),
          DateTime(2024, 7, 1, 8, 0, 0, 1, DateTimeKind::Local), 0xFFFFFFFFu}},
        {"an amount with its scale", {"44051401458", "Jan", "Kowalski", DateTime(1944, 5, 14), "10.50",
                                      DateTime(2023, 12, 31, 23, 59, 59, DateTimeKind::Local),
                                      DateTime(2024, 1, 1, 0, 0, 0, DateTimeKind::Utc), 7}},
        {"a negative amount and the repeated hour of October",
         {"02070803628", "Anna", "Nowak", DateTime(2002, 7, 8, 12, 0, 0), "-0.005",
          DateTime(2023, 10, 29, 2, 30, 0, DateTimeKind::Local), DateTime(2023, 10, 29, 2, 30, 0, DateTimeKind::Local),
          1}},
    };
    History history(key_);
    for (const auto& [name, text] : cases)
        history.Add(recordOf(text));

    // Reading through a fresh connection proves the values came from the file and not from objects
    // the first collection still holds; the records come back in the order they were added.
    const History reread(historyKey(open()));
    ASSERT_EQ(reread.Count(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        expectRecord(*reread[i], cases[i].second, cases[i].first);
}

TEST_F(AuthorizingDataHistoryTest, StoredValuesAreTextThatNoLocaleChanges)
{
    const test::ScopedTimeZone zone(test::kPolishTimeZone);
    History history(key_);
    history.Add(recordOf({"5260250274", "Łukasz", "Gęślą", DateTime(1980, 5, 6), "1250.50",
                          DateTime(2024, 3, 1, 10, 30, 0, DateTimeKind::Local),
                          DateTime(2024, 7, 1, 8, 0, 0, 5'000'000, DateTimeKind::Local), 3}));
    // One record makes one subkey, whose name the test does not predict, so it is taken from the
    // listing.
    ASSERT_EQ(storedNames().size(), 1u);
    const RegistryKey stored = *key_.OpenSubKey(storedNames().front());
    // Dates are stored as text. The birth date has no offset, and each Local time carries the
    // offset for its own date, +01:00 in March and +02:00 in July. The fraction loses trailing
    // zeros, so 5'000'000 tenths of a microsecond is written as .5. Kwota keeps its written scale,
    // and Rank is the only DWORD.
    const std::pair<const char*, RegistryValue> expected[] = {
        {"Identyfikator", RegistryValue::string("5260250274")},
        {"PierwszeImie", RegistryValue::string("Łukasz")},
        {"Nazwisko", RegistryValue::string("Gęślą")},
        {"DataUrodzenia", RegistryValue::string("1980-05-06T00:00:00")},
        {"Kwota", RegistryValue::string("1250.50")},
        {"DataZapisu", RegistryValue::string("2024-03-01T10:30:00+01:00")},
        {"DataUzycia", RegistryValue::string("2024-07-01T08:00:00.5+02:00")},
        {"Rank", RegistryValue::dword(3)},
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(stored.GetValue(name), value) << name;
}

TEST_F(AuthorizingDataHistoryTest, ApplySortPutsTheMostUsedAndMostRecentFirst)
{
    const test::ScopedTimeZone zone(test::kPolishTimeZone);
    const DateTime march(2024, 3, 1, 10, 0, 0, DateTimeKind::Local);
    const DateTime july(2024, 7, 1, 10, 0, 0, DateTimeKind::Local);
    History history(key_);
    // Added in an order that no key gives.
    for (const RecordValues& text : std::vector<RecordValues>{
             {"1", "Adam", "Zieliński", {}, "0", march, march, 0},
             {"2", "Ewa", "Nowak", {}, "0", march, march, 2},
             {"3", "Jan", "Kowalski", {}, "0", march, july, 0},
             {"4", "Anna", "Kowalski", {}, "0", march, july, 0},
             {"5", "Ola", "Abacka", {}, "0", march, march, 2},
             {"6", "Piotr", "Nowak", {}, "0", march, march, 0},
         })
        history.Add(recordOf(text));
    // Order() supplies the sort key. Ties on surname fall to the first name, so 4 (Anna Kowalski)
    // comes before 3 (Jan Kowalski), and among the March records Nowak (6) comes before Zieliński
    // (1).
    history.ApplySort([](const DataRecord& record) { return record.Order(); });
    std::vector<std::string> order;
    for (std::size_t i = 0; i < history.Count(); ++i)
        order.push_back(*history[i]->Identyfikator());
    // Rank 2 first (by name), then July before March, names last.
    EXPECT_EQ(order, (std::vector<std::string>{"5", "2", "4", "3", "6", "1"}));
}

TEST_F(AuthorizingDataHistoryTest, SaveRewritesOneRecordAndRemovingDeletesIt)
{
    History history(key_);
    for (const char* id : {"1", "2", "3"})
        history.Add(recordOf({id}));
    // Only record 1 is written back; after RemoveAt(0) it sits at index 0, as the reread shows.
    history[1]->setRank(5);
    history[1]->setNazwisko("Nowak");
    history.Save(1);
    // RemoveAt also deletes the stored subkey, so two names remain.
    history.RemoveAt(0);
    // IndexOf matches by identity, and a null pointer yields nullopt rather than an index.
    ASSERT_EQ(history.IndexOf(history[0].get()), 0u);
    EXPECT_EQ(history.IndexOf(nullptr), std::nullopt);

    const History reread(historyKey(open()));
    ASSERT_EQ(reread.Count(), 2u);
    EXPECT_EQ(reread[0]->Identyfikator(), "2");
    EXPECT_EQ(reread[0]->Rank(), 5u);
    EXPECT_EQ(reread[0]->Nazwisko(), "Nowak");
    EXPECT_EQ(reread[1]->Identyfikator(), "3");
    EXPECT_EQ(reread[1]->Rank(), 0u);
    EXPECT_EQ(storedNames().size(), 2u);
    // Adding a record object the collection already holds is refused with ArgumentError.
    EXPECT_THROW(history.Add(history[0]), ArgumentError) << "one record stored twice";
}

TEST_F(AuthorizingDataHistoryTest, ARecordNameIsNeverGivenOutTwice)
{
    // Another process deletes the newest record and adds one; this one then
    // saves the record it holds: the newcomer must survive.
    History mine(key_);
    mine.Add(recordOf({"1"}));
    mine.Add(recordOf({"2"}));
    // theirs loads both records through a second connection. If its new record took the name
    // record 2 was stored under, mine.Save(1) would overwrite it and the reread would lack 3.
    // Because record 2 is no longer stored, saving it stores it again, so three records are
    // expected.
    History theirs(historyKey(open()));
    theirs.RemoveAt(1);
    theirs.Add(recordOf({"3"}));
    mine[1]->setRank(9);
    mine.Save(1);

    History reread(historyKey(open()));
    std::multiset<std::string> ids;
    for (std::size_t i = 0; i < reread.Count(); ++i)
        ids.insert(*reread[i]->Identyfikator());
    EXPECT_EQ(ids, (std::multiset<std::string>{"1", "2", "3"}));
    const std::vector<std::string> names = storedNames();
    // Three distinct stored names shows that no two records share a subkey.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 3u);
}

// A layout whose writing fails halfway through a record.
struct FailingLayout {
    // Writes two values and then throws, which leaves a partly filled subkey. Reading uses the
    // real layout, so the record written earlier still loads.
    static void write(const DataRecord& record, const RegistryKey& key)
    {
        key.SetValue("Identyfikator", RegistryValue::string(record.Identyfikator().value_or("")));
        key.SetValue("PierwszeImie", RegistryValue::string(record.PierwszeImie().value_or("")));
        throw IoError("Dysk pełny");
    }
    static std::shared_ptr<DataRecord> read(const RegistryKey& key) { return DataRecordLayout::read(key); }
};

TEST_F(AuthorizingDataHistoryTest, AFailedWriteLeavesNoHalfRecord)
{
    History history(key_);
    history.Add(recordOf({"1"}));
    const std::vector<std::string> before = storedNames();
    // NextRecord must read the same after the failures below as it does now.
    const auto counterBefore = key_.GetValue("NextRecord");

    // A second collection over the same key loads the one good record through
    // DataRecordLayout::read.
    RegistryCollection<DataRecord, FailingLayout> failing(key_);
    EXPECT_THROW(failing.Add(recordOf({"2"})), IoError);
    EXPECT_EQ(failing.Count(), 1u) << "the memory list changed";
    // Save and Update both rewrite record 0 through the failing write, and the stored record must
    // still read back whole afterwards.
    EXPECT_THROW(failing.Save(0), IoError);
    EXPECT_THROW(failing.Update(0, [](DataRecord& record, const DataRecord*) { record.setRank(7); }), IoError);
    EXPECT_EQ(failing[0]->Rank(), 0u) << "the record in memory took a change that was not stored";
    EXPECT_EQ(storedNames(), before) << "a half record stayed";
    EXPECT_EQ(key_.GetValue("NextRecord"), counterBefore);
    const History reread(historyKey(open()));
    ASSERT_EQ(reread.Count(), 1u);
    expectRecord(*reread[0], {"1"}, "the record a failed save rewrote");
}

// A named way to damage one stored record after it has been written.
struct Corruption {
    const char* name;
    std::function<void(const RegistryKey&)> spoil;
};

TEST_F(AuthorizingDataHistoryTest, RecordsThatCannotBeReadBackAreSkippedAndKept)
{
    // Each damage breaks the kind or text of one value: a missing value, a DWORD where text
    // belongs or the reverse, a comma or an exponent in the amount, a day-first date, 30 February,
    // and a QWORD date.
    const Corruption corruptions[] = {
        {"a missing value", [](const RegistryKey& key) { key.DeleteValue("Nazwisko"); }},
        {"Rank as text", [](const RegistryKey& key) { key.SetValue("Rank", RegistryValue::string("3")); }},
        {"an amount as a DWORD", [](const RegistryKey& key) { key.SetValue("Kwota", RegistryValue::dword(10)); }},
        {"an amount with a comma", [](const RegistryKey& key) { key.SetValue("Kwota", RegistryValue::string("10,50")); }},
        {"an amount as a float", [](const RegistryKey& key) { key.SetValue("Kwota", RegistryValue::string("1e3")); }},
        {"a date in the Polish form",
         [](const RegistryKey& key) { key.SetValue("DataUrodzenia", RegistryValue::string("14.05.1944")); }},
        {"a date beyond the calendar",
         [](const RegistryKey& key) { key.SetValue("DataUzycia", RegistryValue::string("2024-02-30T00:00:00")); }},
        {"an older layout with binary dates",
         [](const RegistryKey& key) { key.SetValue("DataZapisu", RegistryValue::qword(638'000'000'000'000'000)); }},
    };
    History history(key_);
    history.Add(recordOf({"dobry-1"}));
    // The damaged record is the one just added, which the test takes to be the last stored name.
    for (const Corruption& corruption : corruptions) {
        history.Add(recordOf({corruption.name}));
        const std::string name = storedNames().back();
        corruption.spoil(*key_.OpenSubKey(name, true));
    }
    // A record made by hand under a name of its own, and a bare subkey.
    DataRecordLayout::write(*recordOf({"ręczny"}), key_.CreateSubKey("ręczny zapis"));
    key_.CreateSubKey("pusty");
    history.Add(recordOf({"dobry-2"}));

    const History reread(historyKey(open()));
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < reread.Count(); ++i)
        ids.push_back(*reread[i]->Identyfikator());
    EXPECT_EQ(ids, (std::vector<std::string>{"dobry-1", "dobry-2", "ręczny"}));
    // Eight damaged records, the two good ones, the hand-made one and the bare subkey make size +
    // 4, so reading skipped records but deleted none.
    EXPECT_EQ(storedNames().size(), std::size(corruptions) + 4) << "a record that cannot be read was deleted";
}

TEST_F(AuthorizingDataHistoryTest, TwoProcessesAddingAtOnceLoseNothing)
{
    constexpr int kRecords = 60;
    const auto add = [&](const std::string& who) {
        History history(historyKey(open()));
        for (int i = 0; i < kRecords; ++i)
            history.Add(recordOf({who + "-" + std::to_string(i)}));
    };
    // runForked runs the lambda in two processes, each with its own connection, adding 60 records
    // apiece. 120 records with 120 distinct identifiers means no add overwrote another.
    EXPECT_TRUE(test::runForked(2, [&](int index) { add("proces" + std::to_string(index)); }));
    const History reread(key_);
    std::set<std::string> ids;
    for (std::size_t i = 0; i < reread.Count(); ++i)
        ids.insert(*reread[i]->Identyfikator());
    EXPECT_EQ(reread.Count(), 2u * kRecords);
    EXPECT_EQ(ids.size(), 2u * kRecords);
}

// How the dialog counts a use of a stored record.
void countUse(DataRecord& record, const DataRecord* stored)
{
    // Adds one to the stored count while the record is still stored, otherwise to the count in
    // memory. A stored rank of 1 gives 2 whatever the copy in memory holds.
    record.setRank((stored ? stored->Rank() : record.Rank()) + 1);
}

TEST_F(AuthorizingDataHistoryTest, AnUpdateStartsFromTheStoredRecordAndKeepsTheEditsInMemory)
{
    History(key_).Add(recordOf({"44051401458", "Jan", "Kowalski"}));
    // Both loaded before either counts a use, as two processes may.
    History mine(key_);
    History theirs(historyKey(open()));
    // theirs counts first: the stored rank 0 becomes 1.
    theirs.Update(0, countUse);
    mine[0]->setNazwisko("Kowalski-Nowak");
    // mine still holds rank 0, but Update passes the stored record, so countUse sees 1 and writes
    // 2. The unsaved surname edit is stored along with it.
    mine.Update(0, countUse);

    EXPECT_EQ(theirs[0]->Rank(), 1u);
    EXPECT_EQ(mine[0]->Rank(), 2u) << "the record in memory did not take the stored count";
    const History reread(historyKey(open()));
    ASSERT_EQ(reread.Count(), 1u);
    EXPECT_EQ(reread[0]->Rank(), 2u) << "a use counted by another holder was lost";
    EXPECT_EQ(reread[0]->Nazwisko(), "Kowalski-Nowak");

    // Deleted meanwhile by another holder: stored again, counted on what
    // this one holds.
    theirs.RemoveAt(0);
    // With the record gone from storage, countUse gets no stored record and adds to the 2 that
    // mine holds, giving 3, and the record is written again.
    mine.Update(0, countUse);
    EXPECT_EQ(History(historyKey(open()))[0]->Rank(), 3u);
}

// Where the child process of a test finds the settings of its parent.
constexpr const char* kParentConfigHome = "SIDREL_TEST_PARENT_CONFIG_HOME";

// Takes the first history entry through the select column and signs.
void signWithTheFirstEntry(SignerForm& form)
{
    // Clicking the centre of the Select cell of row 0 picks that record, as a user would.
    const QModelIndex select = form.historyModel().index(0, DataRecordListModel::Select);
    QTest::mouseClick(form.viewHistory().viewport(), Qt::LeftButton, {},
                      form.viewHistory().visualRect(select).center());
    test::click(&form.buttonSign());
}

// Run by AnEntryReusedByTwoProcessesAtOnceCountsBothUses in a process of
// its own: reuses the first entry of the parent's history through the
// signing export.
TEST(AuthorizingDataHistoryChildProcess, DISABLED_SignsWithTheFirstEntry)
{
    // The parent sets this variable. Pointing XDG_CONFIG_HOME at it makes this process use the
    // parent's settings folder, where the registry lies under Tolmek.
    const char* parentConfig = std::getenv(kParentConfigHome);
    ASSERT_NE(parentConfig, nullptr);
    setenv("XDG_CONFIG_HOME", parentConfig, 1);
    test::application();
    // The callback is arranged before PodpiszBufor shows the dialog, so the dialog can be driven
    // while the export runs.
    test::whenShown<SignerForm>(signWithTheFirstEntry);
    const std::string declaration = test::taxDeclaration();
    unsigned char* block = nullptr;
    std::int32_t size = 0;
    // Success is 1, with the signed bytes handed back in block, which LocalFree releases.
    EXPECT_EQ(PodpiszBufor(0, 3, reinterpret_cast<const unsigned char*>(declaration.data()),
                           static_cast<std::int32_t>(declaration.size()), &block, &size, "pit37.xml", 0),
              1)
        << test::lastErrorText();
    LocalFree(block);
}

// This process's dialog loads the history, another process signs with the
// same entry, then this dialog signs with it: both uses count.
TEST_F(AuthorizingDataHistoryTest, AnEntryReusedByTwoProcessesAtOnceCountsBothUses)
{
    test::application();
    const test::TempDir config;
    // The registry goes in its own temporary folder at the component key the dialog reads, so the
    // child process can open it too.
    const RegistryKey component =
        RegistryHive::open(config / "Tolmek" / "registry.sqlite", "HKEY_CURRENT_USER")
            ->root()
            .CreateSubKey(TolmekRegistry::componentPath(TolmekRegistry::kSidrelComponentCodeId));
    const std::string historyPath = std::string(SignerForm::kSubKeyName) + "\\" + SignerForm::kHistoryKeyName;
    // One stored record, at rank 0.
    History(component.CreateSubKey(historyPath)).Add(recordOf({"44051401458", "Jan", "Kowalski"}));
    Parameters parameters;
    MemoryStream in{test::taxDeclaration()};
    MemoryStream out;
    // The form is built before the child runs, so this dialog holds the record at rank 0.
    SignerForm form(component, parameters, in, out, "pit37.xml");
    {
        const test::ScopedEnvironment parent(kParentConfigHome, config.path().string());
        // The child is this test binary run again with only the disabled child test selected; its
        // use raises the stored rank to 1.
        const test::ProcessResult other =
            test::runProcess({std::filesystem::read_symlink("/proc/self/exe").string(),
                              "--gtest_also_run_disabled_tests",
                              "--gtest_filter=AuthorizingDataHistoryChildProcess.DISABLED_SignsWithTheFirstEntry"});
        ASSERT_EQ(other.exitCode, 0) << other.output;
    }
    // Signing here counts on the stored rank 1, giving 2, and the form's own copy must show the
    // same number.
    test::whenShown<SignerForm>(signWithTheFirstEntry);
    ASSERT_EQ(form.run(), QDialog::Accepted) << test::lastErrorText();
    form.Dispose();

    const History stored(component.CreateSubKey(historyPath));
    ASSERT_EQ(stored.Count(), 1u);
    EXPECT_EQ(stored[0]->Rank(), 2u) << "the other process's use was lost";
    EXPECT_EQ(form.history()[0]->Rank(), 2u);
}

TEST_F(AuthorizingDataHistoryTest, TheModelFollowsEveryChangeOfTheList)
{
    test::application();
    // Under the Polish locale a date shows day-first with dots, and an amount shows two decimals,
    // a comma and no-break spaces between thousands, so 1234567.5 becomes 1 234 567,50.
    const test::ScopedDefaultLocale polish(QLocale(QLocale::Polish, QLocale::Poland));
    DataRecordSource source(key_);
    DataRecordListModel model(source);
    // The tester checks the model's consistency on each change and reports any breach as a
    // warning.
    const QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    source.Add(recordOf({"44051401458", "Jan", "Kowalski", DateTime(1944, 5, 14), "1234567.5"}));
    source.Add(recordOf({"5260250274", "Anna", "Nowak", DateTime(1980, 5, 6), "10"}));
    ASSERT_EQ(model.rowCount(), 2);
    const auto cell = [&](int row, int column, int role = Qt::DisplayRole) {
        return model.index(row, column).data(role);
    };
    EXPECT_EQ(cell(0, DataRecordListModel::Identyfikator).toString(), "44051401458");
    EXPECT_EQ(cell(0, DataRecordListModel::Nazwisko).toString(), "Kowalski");
    EXPECT_EQ(cell(0, DataRecordListModel::DataUrodzenia).toString(), "14.05.1944");
    EXPECT_EQ(cell(1, DataRecordListModel::DataUrodzenia).toString(), "06.05.1980");
    EXPECT_EQ(cell(0, DataRecordListModel::Kwota).toString(), QString::fromUtf8("1\u00a0234\u00a0567,50"));
    EXPECT_EQ(cell(1, DataRecordListModel::Kwota).toString(), "10,00");
    EXPECT_EQ(cell(0, DataRecordListModel::Kwota, Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(cell(0, DataRecordListModel::DataUrodzenia, Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::Alignment(Qt::AlignCenter));
    // Select, Edit and Delete are picture columns: each has a picture, its name and a tool tip,
    // but no text and an empty header.
    for (const int column : {DataRecordListModel::Select, DataRecordListModel::Edit, DataRecordListModel::Delete}) {
        EXPECT_FALSE(cell(1, column, GridDelegate::PictureRole).value<QPixmap>().isNull()) << column;
        EXPECT_EQ(cell(1, column, DataRecordListModel::PictureNameRole).toString(),
                  QString::fromLatin1(DataRecordListModel::pictureName(column)));
        EXPECT_EQ(cell(1, column, Qt::ToolTipRole).toString(), QString::fromUtf8(DataRecordListModel::toolTip(column)));
        EXPECT_TRUE(cell(1, column).toString().isEmpty());
        EXPECT_EQ(model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(), "");
    }
    // Data columns carry no tool tip.
    EXPECT_EQ(cell(1, DataRecordListModel::Nazwisko, Qt::ToolTipRole), QVariant());

    // A record edited in place shows at once; one taken out no longer
    // reports to the model.
    const std::shared_ptr<DataRecord> anna = source[1];
    anna->setNazwisko("Nowak-Kowalska");
    // An edit to a listed record emits exactly one dataChanged, on its row.
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 1);
    EXPECT_EQ(cell(1, DataRecordListModel::Nazwisko).toString(), "Nowak-Kowalska");
    source.RemoveAt(1);
    anna->setNazwisko("Nowak");
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(model.rowCount(), 1);

    source.Add(anna);
    // ApplySort reorders the source, and the model must show the new order.
    source.ApplySort([](const DataRecord& record) { return record.Order(); });
    EXPECT_EQ(cell(0, DataRecordListModel::Nazwisko).toString(), "Kowalski");
    EXPECT_EQ(cell(1, DataRecordListModel::Nazwisko).toString(), "Nowak");
}

}  // namespace
}  // namespace sidrel::ui
