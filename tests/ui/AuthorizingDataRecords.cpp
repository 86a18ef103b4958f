/*
 * Builds stored authorizing-data records from plain test values and checks stored records against
 * them, field by field. recordOf copies each RecordValues field through the record's setters and
 * parses the amount text with Decimal::parse. expectRecord reads each field back through the
 * getters. It compares the amount by its text, so "1234.5" against "1234.50" fails, and it
 * compares the three dates by ticks and kind through expectSameDate.
 */
#include "AuthorizingDataRecords.h"

#include <gtest/gtest.h>

namespace sidrel::test {
namespace {

// Two dates with equal ticks but different kinds still fail here, and each message names the date
// being checked.
void expectSameDate(const DateTime& actual, const DateTime& expected, const std::string& what)
{
    EXPECT_EQ(actual.ticks(), expected.ticks()) << what;
    EXPECT_EQ(actual.kind(), expected.kind()) << what;
}

}  // namespace

std::shared_ptr<AuthorizingData::DataRecord> recordOf(const RecordValues& values)
{
    auto record = std::make_shared<AuthorizingData::DataRecord>();
    record->setIdentyfikator(values.identyfikator);
    record->setPierwszeImie(values.pierwszeImie);
    record->setNazwisko(values.nazwisko);
    record->setDataUrodzenia(values.dataUrodzenia);
    record->setKwota(Decimal::parse(values.kwota));
    record->setDataZapisu(values.dataZapisu);
    record->setDataUzycia(values.dataUzycia);
    record->setRank(values.rank);
    return record;
}

void expectRecord(const AuthorizingData::DataRecord& actual, const RecordValues& expected, const std::string& what)
{
    EXPECT_EQ(actual.Identyfikator(), expected.identyfikator) << what;
    EXPECT_EQ(actual.PierwszeImie(), expected.pierwszeImie) << what;
    EXPECT_EQ(actual.Nazwisko(), expected.nazwisko) << what;
    expectSameDate(actual.DataUrodzenia(), expected.dataUrodzenia, what + ": DataUrodzenia");
    EXPECT_EQ(actual.Kwota().toString(), expected.kwota) << what;
    expectSameDate(actual.DataZapisu(), expected.dataZapisu, what + ": DataZapisu");
    expectSameDate(actual.DataUzycia(), expected.dataUzycia, what + ": DataUzycia");
    EXPECT_EQ(actual.Rank(), expected.rank) << what;
}

}  // namespace sidrel::test
