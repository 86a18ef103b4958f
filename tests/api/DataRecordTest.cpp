/*
 * Checks DataRecord, an editable authorizing-data record with change notification. The five data
 * setters raise PropertyChanged with their property name. Validate checks the identifier, the
 * names and the birth date in that order, and normalises a recognised NIP or PESEL. Convert
 * produces a Schemes::DaneAutoryzujace, Equals compares the data by its own rules, and Order
 * builds a string that sorts records by rank, last use and names. Tests that depend on the locale,
 * time zone or current time fix them with ScopedEnvironment, ScopedTimeZone or Clock::Override.
 */
#include "authorizingdata/DataRecord.h"

#include "base/Clock.h"
#include "base/Error.h"
#include "support/ScopedEnvironment.h"
#include "support/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace sidrel::AuthorizingData {
namespace {

using Schemes::ItemChoiceType;

// The property names raised, in order.
class ChangeLog {
public:
    // The handler writes through this, so the log must stay alive for as long as the record can
    // raise events.
    explicit ChangeLog(DataRecord& record)
    {
        record.PropertyChanged().subscribe([this](std::string_view name) { names.emplace_back(name); });
    }
    std::vector<std::string> names;
};

void fillValid(DataRecord& record)
{
    // Data that passes Validate: a valid NIP, both names, a birth date between 1900 and the fixed
    // today, and an amount.
    record.setIdentyfikator("5260250274");
    record.setPierwszeImie("Jan");
    record.setNazwisko("Kowalski");
    record.setDataUrodzenia(DateTime(1980, 5, 6));
    record.setKwota(Decimal::parse("10.50"));
}

TEST(DataRecordTest, ANewRecordHasTheDefaults)
{
    const DataRecord record;
    // -1 is outside the identifier choice, so no type is set yet.
    EXPECT_EQ(static_cast<int>(record.TypIndentyfikatora()), -1);
    EXPECT_EQ(record.Identyfikator(), "");
    EXPECT_EQ(record.PierwszeImie(), "");
    EXPECT_EQ(record.Nazwisko(), "");
    // The default birth date is 1 January 2000, not the zero date used for the bookkeeping dates.
    EXPECT_EQ(record.DataUrodzenia(), DateTime(2000, 1, 1));
    EXPECT_TRUE(record.Kwota().isZero());
    // The bookkeeping dates start at zero ticks with no kind.
    EXPECT_EQ(record.DataZapisu().ticks(), 0);
    EXPECT_EQ(record.DataZapisu().kind(), DateTimeKind::Unspecified);
    EXPECT_EQ(record.DataUzycia().ticks(), 0);
    EXPECT_EQ(record.Rank(), 0u);
    // Rank 0 and a zero last use with no names give the same string as a record whose names are
    // absent.
    EXPECT_EQ(record.Order(), "FFFFFFFF7FFFFFFFFFFFFFFF");
}

TEST(DataRecordTest, TheCopyTakesTheDataOnly)
{
    DataRecord source;
    fillValid(source);
    source.setTypIndentyfikatora(ItemChoiceType::NIP);
    source.setRank(7);
    source.setDataZapisu(DateTime(2024, 1, 2, 3, 4, 5, DateTimeKind::Local));
    source.setDataUzycia(DateTime(2024, 2, 3, 4, 5, 6, DateTimeKind::Local));
    int sourceEvents = 0;
    // Counts events on the source only, to show that the copy's setter does not reach the source's
    // subscribers.
    source.PropertyChanged().subscribe([&](std::string_view) { ++sourceEvents; });

    // Only the five data fields are copied. The type, the rank and both bookkeeping dates go back
    // to their defaults.
    DataRecord copy(source);
    EXPECT_EQ(copy.Identyfikator(), "5260250274");
    EXPECT_EQ(copy.PierwszeImie(), "Jan");
    EXPECT_EQ(copy.Nazwisko(), "Kowalski");
    EXPECT_EQ(copy.DataUrodzenia(), DateTime(1980, 5, 6));
    EXPECT_EQ(copy.Kwota().toString(), "10.50");
    EXPECT_EQ(static_cast<int>(copy.TypIndentyfikatora()), -1);
    EXPECT_EQ(copy.Rank(), 0u);
    EXPECT_EQ(copy.DataZapisu().ticks(), 0);
    EXPECT_EQ(copy.DataUzycia().ticks(), 0);

    // The subscribers stay with the source, and the two are independent.
    copy.setNazwisko("Nowak");
    EXPECT_EQ(sourceEvents, 0);
    EXPECT_EQ(source.Nazwisko(), "Kowalski");
}

TEST(DataRecordTest, DeclaresItsDisplayMetadata)
{
    struct Expected {
        std::string_view name;
        std::string_view displayName;
        int position;
        bool shown;
        bool browsable;
    };
    // The table order is the order Properties must return. Only the five data properties are
    // shown, at positions 1 to 5, and TypIndentyfikatora and Order are also not browsable.
    const Expected expected[] = {
        {"TypIndentyfikatora", "", 0, false, false}, {"Identyfikator", "NIP/PESEL", 1, true, true},
        {"PierwszeImie", "Pierwsze imię", 2, true, true}, {"Nazwisko", "Nazwisko", 3, true, true},
        {"DataUrodzenia", "Data urodzenia", 4, true, true}, {"Kwota", "Kwota", 5, true, true},
        {"DataZapisu", "", 0, false, true},           {"DataUzycia", "", 0, false, true},
        {"Rank", "", 0, false, true},                 {"Order", "", 0, false, false},
    };
    const auto properties = DataRecord::Properties();
    // A property added or removed changes the count and stops the test here, before the loop can
    // read past the table.
    ASSERT_EQ(properties.size(), std::size(expected));
    for (std::size_t i = 0; i < properties.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(properties[i].name, expected[i].name);
        EXPECT_EQ(properties[i].displayName, expected[i].displayName);
        EXPECT_EQ(properties[i].position, expected[i].position);
        EXPECT_EQ(properties[i].shown, expected[i].shown);
        EXPECT_EQ(properties[i].browsable, expected[i].browsable);
    }
}

TEST(DataRecordTest, EveryDataSetterRaisesItsNameAndNoOtherSetterDoes)
{
    DataRecord record;
    const ChangeLog log(record);
    // Each twice with the same value: the event comes every time.
    for (int i = 0; i < 2; ++i) {
        record.setIdentyfikator("1");
        record.setPierwszeImie("Jan");
        record.setNazwisko(std::nullopt);
        record.setDataUrodzenia(DateTime(2000, 1, 1));
        record.setKwota(Decimal(0));
    }
    // The type, the two dates and the rank are bookkeeping fields. Their setters raise nothing, so
    // the log holds only the ten data names.
    record.setTypIndentyfikatora(ItemChoiceType::PESEL);
    record.setDataZapisu(DateTime(2024, 1, 1));
    record.setDataUzycia(DateTime(2024, 1, 1));
    record.setRank(3);
    const std::vector<std::string> once = {"Identyfikator", "PierwszeImie", "Nazwisko", "DataUrodzenia", "Kwota"};
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(log.names, twice);
}

TEST(DataRecordTest, AHandlerMayUnsubscribeWhileTheEventIsRaised)
{
    DataRecord record;
    std::vector<std::string> calls;
    // This is set once subscribe returns, before any raise. The first handler reads both variables
    // by reference only when it runs.
    PropertyChangedEvent::Subscription second = 0;
    PropertyChangedEvent::Subscription first = record.PropertyChanged().subscribe([&](std::string_view) {
        calls.emplace_back("first");
        // Removing the not yet called second handler during the raise skips it even in this raise,
        // while the third still runs.
        record.PropertyChanged().unsubscribe(first);
        record.PropertyChanged().unsubscribe(second);
    });
    second = record.PropertyChanged().subscribe([&](std::string_view) { calls.emplace_back("second"); });
    record.PropertyChanged().subscribe([&](std::string_view) { calls.emplace_back("third"); });

    record.setNazwisko("A");
    record.setNazwisko("B");
    // The second raise reaches only the third handler.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "third", "third"}));
}

// ---- Validate ----

struct ValidateCase {
    const char* name;
    std::function<void(DataRecord&)> edit;
    // Empty: passes.
    std::string message;
    // The identifier text expected after Validate: normalised for a recognised NIP or PESEL,
    // otherwise as given.
    std::optional<std::string> identifierAfter;
    // The identifier type after Validate, as an integer: 0 after a NIP, 1 after a PESEL, and -1
    // when none was recognised.
    int typeAfter;
};

std::ostream& operator<<(std::ostream& out, const ValidateCase& c)
{
    return out << c.name;
}

class ValidateTest : public testing::TestWithParam<ValidateCase> {
protected:
    // Today is 15 June 2024 (local time); the messages are locale-free.
    const test::ScopedEnvironment locale_{"LC_ALL", "pl_PL.UTF-8"};
    // Fixes the current time that the birth date is checked against.
    Clock::Override clock_{DateTime(2024, 6, 15, 10, 30, 0, DateTimeKind::Local)};
};

TEST_P(ValidateTest, TestsInOrderAndNormalisesTheIdentifier)
{
    const ValidateCase& c = GetParam();
    DataRecord record;
    fillValid(record);
    c.edit(record);
    // The log subscribes after the edit, so only writes made by Validate are logged.
    const ChangeLog log(record);
    if (c.message.empty()) {
        EXPECT_NO_THROW(record.Validate());
    } else {
        try {
            record.Validate();
            ADD_FAILURE() << "Validate passed";
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), c.message);
            // The failure must be of the exact type Error, not a derived one.
            EXPECT_EQ(typeid(e), typeid(Error)) << "a plain failure";
        }
    }
    EXPECT_EQ(record.Identyfikator(), c.identifierAfter);
    EXPECT_EQ(static_cast<int>(record.TypIndentyfikatora()), c.typeAfter);
    // Only a normalisation writes, and then exactly once.
    const bool normalised = c.typeAfter != -1;
    EXPECT_EQ(log.names, normalised ? std::vector<std::string>{"Identyfikator"} : std::vector<std::string>{});
}

const char* const kRequired = "Podanie identyfikatora podatkowego (NIP lub PESEL) jest wymagane!";

// Separators, spaces and a PL prefix are dropped from a recognised identifier. A wrong check digit
// leaves the identifier unrecognised, and it appears unchanged in the message. Blanks, including
// non-breaking and em spaces, count as empty. The names are tested after the identifier, first
// name before surname, and keep their own blanks. The birth date may be at most the start of
// today, 15 June 2024 at 00:00, so one tick later fails even though the clock says 10:30. The
// earliest allowed date is 1 January 1900.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValidateTest,
    testing::Values(
        ValidateCase{"ValidNip", [](DataRecord&) {}, "", "5260250274", 0},
        ValidateCase{"NipWithSeparators", [](DataRecord& r) { r.setIdentyfikator("526-025-02-74"); }, "",
                     "5260250274", 0},
        ValidateCase{"NipWithCountryPrefix", [](DataRecord& r) { r.setIdentyfikator("PL 526 025 02 74"); }, "",
                     "5260250274", 0},
        ValidateCase{"PeselWithSeparators", [](DataRecord& r) { r.setIdentyfikator("440514-01458"); }, "",
                     "44051401458", 1},
        ValidateCase{"Empty", [](DataRecord& r) { r.setIdentyfikator(""); }, kRequired, "", -1},
        ValidateCase{"Absent", [](DataRecord& r) { r.setIdentyfikator(std::nullopt); }, kRequired, std::nullopt,
                     -1},
        ValidateCase{"Blanks", [](DataRecord& r) { r.setIdentyfikator("   "); }, kRequired, "   ", -1},
        ValidateCase{"UnicodeBlanks", [](DataRecord& r) { r.setIdentyfikator("\u00a0\t\u2003"); }, kRequired,
                     "\u00a0\t\u2003", -1},
        ValidateCase{"NeitherNipNorPesel", [](DataRecord& r) { r.setIdentyfikator("abc"); },
                     "Podany identyfikator podatkowy abc nie jest NIP-em ani PESEL-em!", "abc", -1},
        ValidateCase{"WrongNipCheckDigit", [](DataRecord& r) { r.setIdentyfikator("526-025-02-75"); },
                     "Podany identyfikator podatkowy 526-025-02-75 nie jest NIP-em ani PESEL-em!",
                     "526-025-02-75", -1},
        ValidateCase{"WrongPeselCheckDigit", [](DataRecord& r) { r.setIdentyfikator("44051401459"); },
                     "Podany identyfikator podatkowy 44051401459 nie jest NIP-em ani PESEL-em!", "44051401459",
                     -1},
        // The identifier is normalised before the names are tested.
        ValidateCase{"EmptyFirstName",
                     [](DataRecord& r) {
                         r.setIdentyfikator("526-025-02-74");
                         r.setPierwszeImie("");
                     },
                     "Podanie pierwszego imienia jest wymagane!", "5260250274", 0},
        ValidateCase{"AbsentFirstName", [](DataRecord& r) { r.setPierwszeImie(std::nullopt); },
                     "Podanie pierwszego imienia jest wymagane!", "5260250274", 0},
        ValidateCase{"BlankSurname", [](DataRecord& r) { r.setNazwisko(" \u00a0"); },
                     "Podanie nazwiska jest wymagane!", "5260250274", 0},
        ValidateCase{"BothNamesBlankSaysFirstName",
                     [](DataRecord& r) {
                         r.setPierwszeImie(" ");
                         r.setNazwisko(" ");
                     },
                     "Podanie pierwszego imienia jest wymagane!", "5260250274", 0},
        ValidateCase{"NamesKeepTheirBlanks", [](DataRecord& r) { r.setPierwszeImie(" Jan "); }, "", "5260250274", 0},
        ValidateCase{"BornTodayAtMidnight", [](DataRecord& r) { r.setDataUrodzenia(DateTime(2024, 6, 15)); }, "",
                     "5260250274", 0},
        ValidateCase{"BornTodayAfterMidnight",
                     [](DataRecord& r) { r.setDataUrodzenia(DateTime(2024, 6, 15) + DateTime::Ticks(1)); },
                     "Data urodzenia musi być z przeszłości!", "5260250274", 0},
        ValidateCase{"BornTomorrow", [](DataRecord& r) { r.setDataUrodzenia(DateTime(2024, 6, 16)); },
                     "Data urodzenia musi być z przeszłości!", "5260250274", 0},
        ValidateCase{"BornOnTheFirstDayOf1900", [](DataRecord& r) { r.setDataUrodzenia(DateTime(1900, 1, 1)); }, "",
                     "5260250274", 0},
        ValidateCase{"BornOnTheLastDayOf1899", [](DataRecord& r) { r.setDataUrodzenia(DateTime(1899, 12, 31)); },
                     "Data urodzenia musi być minimum 01.01.1900!", "5260250274", 0}),
    [](const testing::TestParamInfo<ValidateCase>& caseInfo) { return std::string(caseInfo.param.name); });

// The minimum date is written in the short date form of the process locale.
TEST(DataRecordTest, TheMinimumDateMessageFollowsTheLocale)
{
    struct Case {
        const char* variable;
        const char* locale;
        const char* date;
    };
    const Case cases[] = {
        {"LC_ALL", "pl_PL.UTF-8", "01.01.1900"},
        {"LC_ALL", "en_US.UTF-8", "01/01/1900"},
        {"LC_ALL", "C", "01/01/1900"},
        {"LC_TIME", "sv_SE.UTF-8", "1900-01-01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + "=" + c.locale);
        // LC_ALL is left empty for the LC_TIME case so that this category decides. LANG is Polish,
        // so the Swedish form proves that LC_TIME is read rather than LANG.
        const test::ScopedEnvironment all("LC_ALL", std::string(c.variable) == "LC_ALL" ? c.locale : "");
        const test::ScopedEnvironment time("LC_TIME", c.locale);
        const test::ScopedEnvironment lang("LANG", "pl_PL.UTF-8");
        DataRecord record;
        fillValid(record);
        // 1850 is before the 1900 minimum and the other fields are valid, so the minimum date
        // message is the one raised.
        record.setDataUrodzenia(DateTime(1850, 3, 4));
        try {
            record.Validate();
            ADD_FAILURE() << "Validate passed";
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), std::string("Data urodzenia musi być minimum ") + c.date + "!");
        }
    }
}

// ---- Convert ----

TEST(DataRecordTest, ConvertsWithoutValidating)
{
    DataRecord record;
    fillValid(record);
    record.setIdentyfikator("526-025-02-74");
    record.setNazwisko(std::nullopt);
    record.setDataUrodzenia(DateTime(1980, 5, 6, 13, 14, 15));
    // Convert copies the fields as they are. The identifier keeps its separators, the type stays
    // -1, the absent surname stays absent and the birth date keeps its time.
    const Schemes::DaneAutoryzujace element = record.Convert();
    EXPECT_EQ(element.Item, "526-025-02-74");
    EXPECT_EQ(static_cast<int>(element.ItemElementName), -1);
    EXPECT_EQ(element.ImiePierwsze, "Jan");
    EXPECT_EQ(element.Nazwisko, std::nullopt);
    EXPECT_EQ(element.DataUrodzenia, DateTime(1980, 5, 6, 13, 14, 15));
    EXPECT_EQ(element.Kwota.toString(), "10.50");

    record.setNazwisko("Kowalski");
    // Validate normalises the identifier and sets the type, and Convert then carries both over.
    record.Validate();
    EXPECT_EQ(record.Convert().ItemElementName, ItemChoiceType::NIP);
    EXPECT_EQ(record.Convert().Item, "5260250274");
}

// ---- Equals ----

struct EqualsCase {
    const char* name;
    std::function<void(DataRecord&)> editOther;
    bool equal;
};

std::ostream& operator<<(std::ostream& out, const EqualsCase& c)
{
    return out << c.name;
}

class EqualsTest : public testing::TestWithParam<EqualsCase> {};

TEST_P(EqualsTest, ComparesTheDataByTheRecordRules)
{
    // Case folding does not depend on the culture: a Turkish one changes nothing.
    const test::ScopedEnvironment locale("LC_ALL", "tr_TR.UTF-8");
    DataRecord record;
    fillValid(record);
    record.setPierwszeImie("Łukasz");
    record.setNazwisko("Gęślą-Żółć");
    // The other record starts as a copy with equal data before the case edits it. Equality is
    // checked in both directions.
    DataRecord other(record);
    GetParam().editOther(other);
    EXPECT_EQ(record.Equals(&other), GetParam().equal);
    EXPECT_EQ(other.Equals(&record), GetParam().equal);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EqualsTest,
    testing::Values(
        EqualsCase{"Same", [](DataRecord&) {}, true},
        EqualsCase{"NamesInOtherLetterCase",
                   [](DataRecord& r) {
                       r.setPierwszeImie("łUKASZ");
                       r.setNazwisko("GĘŚLĄ-żółć");
                   },
                   true},
        EqualsCase{"LettersWithoutTheirMarks", [](DataRecord& r) { r.setNazwisko("Gesla-Zolc"); }, false},
        EqualsCase{"FirstNameWithABlank", [](DataRecord& r) { r.setPierwszeImie("Łukasz "); }, false},
        EqualsCase{"AmountWithMoreDigits", [](DataRecord& r) { r.setKwota(Decimal::parse("10.5000")); }, true},
        EqualsCase{"OtherAmount", [](DataRecord& r) { r.setKwota(Decimal::parse("10.51")); }, false},
        EqualsCase{"IdentifierWithSeparators", [](DataRecord& r) { r.setIdentyfikator("526-025-02-74"); }, false},
        EqualsCase{"BirthDateOneTickLater",
                   [](DataRecord& r) { r.setDataUrodzenia(DateTime(1980, 5, 6) + DateTime::Ticks(1)); }, false},
        EqualsCase{"BirthDateOfAnotherKind",
                   [](DataRecord& r) { r.setDataUrodzenia(DateTime(1980, 5, 6, DateTimeKind::Local)); }, true},
        EqualsCase{"BookkeepingDiffers",
                   [](DataRecord& r) {
                       r.setTypIndentyfikatora(ItemChoiceType::PESEL);
                       r.setRank(9);
                       r.setDataZapisu(DateTime(2024, 1, 1));
                       r.setDataUzycia(DateTime(2024, 1, 2));
                   },
                   true},
        EqualsCase{"AbsentIdentifier", [](DataRecord& r) { r.setIdentyfikator(std::nullopt); }, false},
        EqualsCase{"AbsentSurname", [](DataRecord& r) { r.setNazwisko(std::nullopt); }, false}),
    [](const testing::TestParamInfo<EqualsCase>& caseInfo) { return std::string(caseInfo.param.name); });

// An absent identifier or first name makes a record unequal even to itself, and a null record is
// never equal.
TEST(DataRecordTest, AnAbsentTextOrNoRecordEqualsNothing)
{
    DataRecord record;
    fillValid(record);
    EXPECT_TRUE(record.Equals(&record));
    EXPECT_FALSE(record.Equals(nullptr));
    record.setIdentyfikator(std::nullopt);
    EXPECT_FALSE(record.Equals(&record));
    DataRecord noFirstName;
    fillValid(noFirstName);
    noFirstName.setPierwszeImie(std::nullopt);
    EXPECT_FALSE(noFirstName.Equals(&noFirstName));
}

// ---- Order ----

TEST(DataRecordTest, OrderPacksRankLastUseAndNames)
{
    // CET, one hour ahead of UTC in January.
    const test::ScopedTimeZone zone(test::kPolishTimeZone);
    struct Case {
        const char* name;
        std::uint32_t rank;
        DateTime lastUse;
        const char* surname;
        const char* firstName;
        const char* order;
    };
    // The first hex field falls as the rank grows: rank 0 gives FFFFFFFF, rank 2 gives FFFFFFFD,
    // and the highest rank gives a single 0. The last-use field then falls as the use gets later,
    // and the surname and first name follow as written. The LocalTime, Utc and NoKind cases name
    // one instant, and their last-use fields differ only in the first digit, so the kind is packed
    // with the ticks.
    const Case cases[] = {
        {"LocalTime", 2, DateTime(2000, 1, 1, 1, 0, 0, DateTimeKind::Local), "B", "A", "FFFFFFFDF73EDDFDB81BBFFFBA"},
        // The same instant written as UTC and without a kind.
        {"Utc", 0, DateTime(2000, 1, 1, 0, 0, 0, DateTimeKind::Utc), "", "", "FFFFFFFF373EDDFDB81BBFFF"},
        {"NoKind", 0, DateTime(2000, 1, 1), "Nowak", "", "FFFFFFFF773EDDFDB81BBFFFNowak"},
        {"HighestRank", 0xFFFFFFFF, DateTime(), "", "Jan", "07FFFFFFFFFFFFFFFJan"},
        // Summer time: the local time is two hours ahead.
        {"SummerTime", 1, DateTime(2024, 7, 1, 2, 0, 0, DateTimeKind::Local), "Ż", "Ł",
         "FFFFFFFEF723669F3FD0BFFFŻŁ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataRecord record;
        record.setRank(c.rank);
        record.setDataUzycia(c.lastUse);
        record.setNazwisko(c.surname);
        record.setPierwszeImie(c.firstName);
        EXPECT_EQ(record.Order(), c.order);
    }
    DataRecord absentNames;
    absentNames.setNazwisko(std::nullopt);
    absentNames.setPierwszeImie(std::nullopt);
    // Absent names add nothing, which gives the same string as a new record.
    EXPECT_EQ(absentNames.Order(), "FFFFFFFF7FFFFFFFFFFFFFFF");
}

TEST(DataRecordTest, OrderSortsTheMostUsedAndThenTheMostRecentFirst)
{
    const test::ScopedTimeZone zone(test::kPolishTimeZone);
    struct Entry {
        const char* surname;
        std::uint32_t rank;
        DateTime lastUse;
    };
    const Entry entries[] = {
        {"Old", 0, DateTime(2023, 1, 1, 12, 0, 0, DateTimeKind::Local)},
        {"Frequent", 3, DateTime(2020, 1, 1, 12, 0, 0, DateTimeKind::Local)},
        {"Recent", 0, DateTime(2024, 6, 1, 12, 0, 0, DateTimeKind::Local)},
        {"AlsoRecentA", 0, DateTime(2024, 6, 1, 12, 0, 0, DateTimeKind::Local)},
        {"Twice", 1, DateTime(2021, 1, 1, 12, 0, 0, DateTimeKind::Local)},
    };
    std::vector<std::unique_ptr<DataRecord>> history;
    for (const Entry& e : entries) {
        auto record = std::make_unique<DataRecord>();
        record->setNazwisko(e.surname);
        record->setRank(e.rank);
        record->setDataUzycia(e.lastUse);
        history.push_back(std::move(record));
    }
    // A plain string comparison of Order yields ranks 3 and 1 first, then the rank-0 records with
    // the latest use first. AlsoRecentA and Recent share rank and use, so their surnames decide,
    // and Old comes last.
    std::sort(history.begin(), history.end(), [](const auto& a, const auto& b) { return a->Order() < b->Order(); });
    std::vector<std::string> surnames;
    for (const auto& record : history)
        surnames.push_back(*record->Nazwisko());
    EXPECT_EQ(surnames, (std::vector<std::string>{"Frequent", "Twice", "AlsoRecentA", "Recent", "Old"}));
}

}  // namespace
}  // namespace sidrel::AuthorizingData
