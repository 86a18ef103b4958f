#pragma once

#include "authorizingdata/DataRecord.h"

#include <cstdint>
#include <memory>
#include <string>

namespace sidrel::test {

// The values of one authorizing-data record as the history keeps them.
struct RecordValues {
    std::string identyfikator = "44051401458";
    std::string pierwszeImie = "Jan";
    std::string nazwisko = "Kowalski";
    DateTime dataUrodzenia = DateTime(1944, 5, 14);
    std::string kwota = "0";  // the exact decimal, point-separated
    DateTime dataZapisu = DateTime();
    DateTime dataUzycia = DateTime();
    std::uint32_t rank = 0;
};

std::shared_ptr<AuthorizingData::DataRecord> recordOf(const RecordValues& values);

// Every value the history keeps is as expected, the kinds of the dates and
// the scale of the amount included.
void expectRecord(const AuthorizingData::DataRecord& actual, const RecordValues& expected, const std::string& what);

}  // namespace sidrel::test
