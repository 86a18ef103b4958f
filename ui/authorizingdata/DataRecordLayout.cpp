/*
 * Stores one authorizing-data record as named values under a registry key and rebuilds a record
 * from them. write saves every field as a string except Rank, which is a DWORD. Dates pass through
 * storedDateTime and the amount through its decimal text. read fetches each value through
 * stringValue and dateValue, which turn a missing value, one of another kind or unparsable text
 * into an empty optional. It builds a record only when all eight values come back readable.
 */
#include "authorizingdata/DataRecordLayout.h"

#include "xml/XsdDateTime.h"

namespace sidrel::ui::AuthorizingData {
namespace {

using ::sidrel::AuthorizingData::DataRecord;

// write and read both use these value names, so renaming one makes read return null for every
// record stored under the old name.
constexpr const char* kIdentyfikator = "Identyfikator";
constexpr const char* kPierwszeImie = "PierwszeImie";
constexpr const char* kNazwisko = "Nazwisko";
constexpr const char* kDataUrodzenia = "DataUrodzenia";
constexpr const char* kKwota = "Kwota";
constexpr const char* kDataZapisu = "DataZapisu";
constexpr const char* kDataUzycia = "DataUzycia";
constexpr const char* kRank = "Rank";

// Empty when the value is absent or not a string, so a DWORD stored under a text name counts as
// missing rather than being converted.
std::optional<std::string> stringValue(const RegistryKey& key, const char* name)
{
    const auto value = key.GetValue(name);
    if (!value || value->kind() != RegistryValueKind::String)
        return std::nullopt;
    return value->asString();
}

// Empty when the string is missing or its text does not parse as a stored date and time.
std::optional<DateTime> dateValue(const RegistryKey& key, const char* name)
{
    const auto text = stringValue(key, name);
    return text ? DataRecordLayout::readStoredDateTime(*text) : std::nullopt;
}

}  // namespace

std::string DataRecordLayout::storedDateTime(const DateTime& value)
{
    return value.toIsoString();
}

std::optional<DateTime> DataRecordLayout::readStoredDateTime(std::string_view text)
{
    // xs:dateTime reads a zoned time as an instant in local time; a UTC
    // value is read without its zone instead, so that it keeps its kind.
    if (!text.empty() && text.back() == 'Z') {
        // Example: "2024-03-01T10:30:00Z" is parsed as "2024-03-01T10:30:00", which carries no
        // zone and so comes back Unspecified before being marked Utc.
        text.remove_suffix(1);
        const auto value = xsd::parseDateTime(text);
        // Text such as "...+01:00Z" still carries a zone after the Z is cut, so any kind but
        // Unspecified is refused.
        if (!value || value->kind() != DateTimeKind::Unspecified)
            return std::nullopt;
        return value->withKind(DateTimeKind::Utc);
    }
    // Zoned and zoneless text goes to the parser unchanged.
    return xsd::parseDateTime(text);
}

void DataRecordLayout::write(const DataRecord& record, const RegistryKey& recordKey)
{
    // An absent text is written as empty and so reads back as an empty string, not as absent.
    recordKey.SetValue(kIdentyfikator, RegistryValue::string(record.Identyfikator().value_or("")));
    recordKey.SetValue(kPierwszeImie, RegistryValue::string(record.PierwszeImie().value_or("")));
    recordKey.SetValue(kNazwisko, RegistryValue::string(record.Nazwisko().value_or("")));
    recordKey.SetValue(kDataUrodzenia, RegistryValue::string(storedDateTime(record.DataUrodzenia())));
    recordKey.SetValue(kKwota, RegistryValue::string(record.Kwota().toString()));
    recordKey.SetValue(kDataZapisu, RegistryValue::string(storedDateTime(record.DataZapisu())));
    recordKey.SetValue(kDataUzycia, RegistryValue::string(storedDateTime(record.DataUzycia())));
    // Rank is the only DWORD, and read rejects a Rank stored with any other kind.
    recordKey.SetValue(kRank, RegistryValue::dword(record.Rank()));
}

std::shared_ptr<DataRecord> DataRecordLayout::read(const RegistryKey& recordKey)
{
    auto identyfikator = stringValue(recordKey, kIdentyfikator);
    auto pierwszeImie = stringValue(recordKey, kPierwszeImie);
    auto nazwisko = stringValue(recordKey, kNazwisko);
    const auto dataUrodzenia = dateValue(recordKey, kDataUrodzenia);
    const auto kwotaText = stringValue(recordKey, kKwota);
    // A Kwota that is present but does not parse as a decimal makes the whole read fail below.
    const auto kwota = kwotaText ? Decimal::tryParse(*kwotaText) : std::nullopt;
    const auto dataZapisu = dateValue(recordKey, kDataZapisu);
    const auto dataUzycia = dateValue(recordKey, kDataUzycia);
    const auto rank = recordKey.GetValue(kRank);
    // One missing or unreadable value drops the whole record rather than filling in a default.
    if (!identyfikator || !pierwszeImie || !nazwisko || !dataUrodzenia || !kwota || !dataZapisu || !dataUzycia ||
        !rank || rank->kind() != RegistryValueKind::DWord)
        return nullptr;

    auto record = std::make_shared<DataRecord>();
    record->setIdentyfikator(std::move(identyfikator));
    record->setPierwszeImie(std::move(pierwszeImie));
    record->setNazwisko(std::move(nazwisko));
    record->setDataUrodzenia(*dataUrodzenia);
    record->setKwota(*kwota);
    record->setDataZapisu(*dataZapisu);
    record->setDataUzycia(*dataUzycia);
    record->setRank(rank->asDWord());
    return record;
}

}  // namespace sidrel::ui::AuthorizingData
