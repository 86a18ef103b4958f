#pragma once

// moc of Qt 6.4 cannot parse <compare>, which these bring in.
#ifndef Q_MOC_RUN
#include "authorizingdata/DataRecord.h"
#include "registry/RegistrySource.h"
#endif

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace sidrel::ui::AuthorizingData {

// How one authorizing-data record is kept in the registry: a subkey with
// the string values Identyfikator, PierwszeImie, Nazwisko (an absent text
// is kept empty), DataUrodzenia, DataZapisu, DataUzycia (storedDateTime),
// Kwota (the exact decimal, point-separated, as entered: "1250.50") and
// the DWORD Rank. Nothing depends on the process locale.
struct DataRecordLayout {
    static void write(const ::sidrel::AuthorizingData::DataRecord& record, const RegistryKey& recordKey);
    // Null when a value is missing, of another type or not readable.
    static std::shared_ptr<::sidrel::AuthorizingData::DataRecord> read(const RegistryKey& recordKey);

    // A date and time as ISO 8601 text that reads back to the same ticks
    // and kind: "2024-03-01T10:30:00.5+01:00" for local time (its offset
    // from UTC), "...Z" for UTC, no zone for an unspecified kind.
    static std::string storedDateTime(const DateTime& value);
    static std::optional<DateTime> readStoredDateTime(std::string_view text);
};

// The history of the authorizing-data dialog.
using DataRecordSource = RegistrySource<::sidrel::AuthorizingData::DataRecord, DataRecordLayout>;

}  // namespace sidrel::ui::AuthorizingData
