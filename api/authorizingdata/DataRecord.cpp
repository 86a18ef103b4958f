/*
 * Setters store a value and then raise PropertyChanged with the property's name. Validate runs the
 * checks in a fixed order and rewrites the identifier to its plain NIP or PESEL form. It also sets
 * typIndentyfikatora_, which Convert copies into the schema element that AppendSigature appends.
 * Order builds the history sort key from the rank, the date of use and the names. Equals compares
 * only the five data fields.
 */
#include "authorizingdata/DataRecord.h"

#include "base/Clock.h"
#include "base/Culture.h"
#include "base/Error.h"
#include "base/Nip.h"
#include "base/Pesel.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cstdio>

namespace sidrel::AuthorizingData {
namespace {

using Schemes::ItemChoiceType;

// Properties reports these entries in this order; the entries numbered 1 to 5 are the five data
// properties, and the rest carry no display name.
constexpr PropertyDescriptor kProperties[] = {
    {"TypIndentyfikatora", "", false, 0, false},
    {"Identyfikator", "NIP/PESEL", true, 1},
    {"PierwszeImie", "Pierwsze imię", true, 2},
    {"Nazwisko", "Nazwisko", true, 3},
    {"DataUrodzenia", "Data urodzenia", true, 4},
    {"Kwota", "Kwota", true, 5},
    {"DataZapisu", "", false},
    {"DataUzycia", "", false},
    {"Rank", "", false},
    {"Order", "", false, 0, false},
};

// Absent, empty or Unicode white space only.
bool isBlank(const std::optional<std::string>& text)
{
    if (!text)
        return true;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text->data());
    const auto length = static_cast<std::int32_t>(text->size());
    for (std::int32_t at = 0; at < length;) {
        UChar32 c = 0;
        // U8_NEXT yields a negative code point for an ill-formed sequence, so malformed UTF-8
        // counts as not blank.
        U8_NEXT(bytes, at, length, c);
        if (c < 0 || !u_isUWhiteSpace(c))
            return false;
    }
    // An empty text also ends up here and counts as blank.
    return true;
}

// Both present and equal under Unicode case folding, the same in every
// culture.
bool equalFolded(const std::optional<std::string>& a, const std::optional<std::string>& b)
{
    // Two absent texts are not equal either.
    if (!a || !b)
        return false;
    // U_FOLD_CASE_DEFAULT uses the default folding rather than the Turkic one, so the result does
    // not depend on the locale.
    return icu::UnicodeString::fromUTF8(*a).caseCompare(icu::UnicodeString::fromUTF8(*b), U_FOLD_CASE_DEFAULT) == 0;
}

std::string upperHex(std::uint64_t value)
{
    // Sixteen hex digits for a 64-bit value plus the terminator; no leading zeros are written, so
    // for example 255 gives "FF".
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%llX", static_cast<unsigned long long>(value));
    return buffer;
}

// The date as a 64-bit pattern: the ticks in bits 0-61 (a local time's
// converted to UTC), the kind in bits 62-63 (0 none, 1 UTC, 2 local).
std::uint64_t packedDate(const DateTime& value)
{
    constexpr std::uint64_t kUtcFlag = std::uint64_t{1} << 62;
    constexpr std::uint64_t kLocalFlag = std::uint64_t{2} << 62;
    switch (value.kind()) {
    case DateTimeKind::Utc:
        return static_cast<std::uint64_t>(value.ticks()) | kUtcFlag;
    case DateTimeKind::Local:
        // A local date is moved to UTC before tagging, so equal instants of different kinds give
        // the same tick bits.
        return static_cast<std::uint64_t>(value.toUniversalTime().ticks()) | kLocalFlag;
    case DateTimeKind::Unspecified:
        break;
    }
    // An Unspecified date keeps its ticks with the kind bits left at zero.
    return static_cast<std::uint64_t>(value.ticks());
}

}  // namespace

DataRecord::DataRecord() = default;

DataRecord::DataRecord(const DataRecord& other)
    : identyfikator_(other.identyfikator_),
      pierwszeImie_(other.pierwszeImie_),
      nazwisko_(other.nazwisko_),
      dataUrodzenia_(other.dataUrodzenia_),
      kwota_(other.kwota_)
{
}

DataRecord::~DataRecord() = default;

void DataRecord::setIdentyfikator(std::optional<std::string> value)
{
    identyfikator_ = std::move(value);
    propertyChanged_.raise("Identyfikator");
}

void DataRecord::setPierwszeImie(std::optional<std::string> value)
{
    pierwszeImie_ = std::move(value);
    propertyChanged_.raise("PierwszeImie");
}

void DataRecord::setNazwisko(std::optional<std::string> value)
{
    nazwisko_ = std::move(value);
    propertyChanged_.raise("Nazwisko");
}

void DataRecord::setDataUrodzenia(DateTime value)
{
    dataUrodzenia_ = value;
    propertyChanged_.raise("DataUrodzenia");
}

void DataRecord::setKwota(Decimal value)
{
    kwota_ = value;
    propertyChanged_.raise("Kwota");
}

std::string DataRecord::Order() const
{
    // Both subtractions wrap: higher ranks and later dates sort first.
    const std::uint32_t rankPart = 0xFFFFFFFFu - rank_;
    // For example, rank 0 gives FFFFFFFF and rank 1 gives FFFFFFFE, so a higher rank gives a
    // smaller key; the same holds for later dates.
    const std::uint64_t datePart = std::uint64_t{0x7FFFFFFFFFFFFFFF} - packedDate(dataUzycia_);
    // Absent names count as empty texts in the key.
    return upperHex(rankPart) + upperHex(datePart) + nazwisko_.value_or("") + pierwszeImie_.value_or("");
}

void DataRecord::Validate()
{
    // NIP is tried first, even for an absent identifier, which is read as an empty text.
    const NIP nip(identyfikator_.value_or(""));
    if (nip.Valid()) {
        // The normalised identifier is set through the setter, so subscribers are notified before
        // the type changes.
        setIdentyfikator(nip.BasePlain());
        typIndentyfikatora_ = ItemChoiceType::NIP;
    } else {
        // The blank test comes only after NIP has failed, so a blank identifier gets the
        // "required" message and not the "neither NIP nor PESEL" one.
        if (isBlank(identyfikator_))
            throw Error("Podanie identyfikatora podatkowego (NIP lub PESEL) jest wymagane!");
        const PESEL pesel(*identyfikator_);
        if (!pesel.Valid())
            throw Error("Podany identyfikator podatkowy " + *identyfikator_ + " nie jest NIP-em ani PESEL-em!");
        setIdentyfikator(pesel.BasePlain());
        typIndentyfikatora_ = ItemChoiceType::PESEL;
    }
    if (isBlank(pierwszeImie_))
        throw Error("Podanie pierwszego imienia jest wymagane!");
    if (isBlank(nazwisko_))
        throw Error("Podanie nazwiska jest wymagane!");
    // Clock::today is the local midnight, so a date of birth later than midnight today fails; an
    // Override fixes this in tests.
    if (dataUrodzenia_ > Clock::today())
        throw Error("Data urodzenia musi być z przeszłości!");
    const DateTime earliest(1900, 1, 1);
    if (dataUrodzenia_ < earliest)
        throw Error("Data urodzenia musi być minimum " + Culture::formatShortDate(earliest) + "!");
}

Schemes::DaneAutoryzujace DataRecord::Convert() const
{
    Schemes::DaneAutoryzujace element;
    // No validation happens here: the identifier may be absent and the type may still be
    // kIdentifierTypeUndetermined.
    element.Item = identyfikator_;
    element.ItemElementName = typIndentyfikatora_;
    element.ImiePierwsze = pierwszeImie_;
    element.Nazwisko = nazwisko_;
    element.DataUrodzenia = dataUrodzenia_;
    element.Kwota = kwota_;
    return element;
}

void DataRecord::AppendSigature(xmlDoc* document) const
{
    Schemes::appendDaneAutoryzujace(document, Convert());
}

bool DataRecord::Equals(const DataRecord* other) const
{
    if (!other)
        return false;
    // Identifiers are compared byte for byte, so two records compare equal only after both have
    // been normalised the same way.
    if (!identyfikator_ || !other->identyfikator_ || *identyfikator_ != *other->identyfikator_)
        return false;
    if (!equalFolded(pierwszeImie_, other->pierwszeImie_) || !equalFolded(nazwisko_, other->nazwisko_))
        return false;
    // Only the ticks are compared, so the kind is ignored.
    return dataUrodzenia_.ticks() == other->dataUrodzenia_.ticks() && kwota_ == other->kwota_;
}

std::span<const PropertyDescriptor> DataRecord::Properties() noexcept
{
    // The span refers to the static array and stays valid for the whole program.
    return kProperties;
}

}  // namespace sidrel::AuthorizingData
