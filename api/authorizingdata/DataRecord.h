#pragma once

#include "base/DateTime.h"
#include "base/Decimal.h"
#include "base/PropertyChangedEvent.h"
#include "base/PropertyDescriptor.h"
#include "base/Visibility.h"
#include "schemes/DaneAutoryzujace.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include <libxml/tree.h>

namespace sidrel::AuthorizingData {

// The identifier type of a record that no Validate has classified yet.
inline constexpr Schemes::ItemChoiceType kIdentifierTypeUndetermined = static_cast<Schemes::ItemChoiceType>(-1);

// One set of authorizing data: the taxpayer's identifier, names, date of
// birth and an amount, with the history bookkeeping of the dialog that
// edits it. A record is an object with identity: the dialog binds to it
// and keeps its history as records, so records are held by pointer; the
// copy constructor copies the data only (below), and a record is neither
// assigned nor moved. Texts may be absent; a new record holds empty ones.
class SIDREL_CXX_API DataRecord {
public:
    DataRecord();
    // Copies Identyfikator, PierwszeImie, Nazwisko, DataUrodzenia and
    // Kwota; the rest, the subscribers included, are those of a new record.
    explicit DataRecord(const DataRecord& other);
    DataRecord& operator=(const DataRecord&) = delete;
    DataRecord(DataRecord&&) = delete;
    DataRecord& operator=(DataRecord&&) = delete;
    ~DataRecord();

    // Which identifier Identyfikator holds; kIdentifierTypeUndetermined
    // until Validate says.
    Schemes::ItemChoiceType TypIndentyfikatora() const noexcept { return typIndentyfikatora_; }
    void setTypIndentyfikatora(Schemes::ItemChoiceType value) noexcept { typIndentyfikatora_ = value; }

    // The five data properties raise PropertyChanged on every set, also
    // when the value stays the same.
    const std::optional<std::string>& Identyfikator() const noexcept { return identyfikator_; }
    void setIdentyfikator(std::optional<std::string> value);
    const std::optional<std::string>& PierwszeImie() const noexcept { return pierwszeImie_; }
    void setPierwszeImie(std::optional<std::string> value);
    const std::optional<std::string>& Nazwisko() const noexcept { return nazwisko_; }
    void setNazwisko(std::optional<std::string> value);
    // Only the date is written into documents.
    const DateTime& DataUrodzenia() const noexcept { return dataUrodzenia_; }
    void setDataUrodzenia(DateTime value);
    const Decimal& Kwota() const noexcept { return kwota_; }
    void setKwota(Decimal value);

    // When the record entered the history and when it was last used for a
    // completed signing (local time), and how often it was used again.
    const DateTime& DataZapisu() const noexcept { return dataZapisu_; }
    void setDataZapisu(DateTime value) noexcept { dataZapisu_ = value; }
    const DateTime& DataUzycia() const noexcept { return dataUzycia_; }
    void setDataUzycia(DateTime value) noexcept { dataUzycia_ = value; }
    std::uint32_t Rank() const noexcept { return rank_; }
    void setRank(std::uint32_t value) noexcept { rank_ = value; }

    // The history's sort key, ascending: the most used first, then the most
    // recently used, then by surname and first name. Computed on each read.
    std::string Order() const;

    // Tests the record and normalises the identifier to the plain NIP or
    // PESEL, setting TypIndentyfikatora. Fails with a plain Error carrying
    // the user's message of the first test that fails; what earlier steps
    // changed stays changed.
    void Validate();

    // The authorizing-data element of this record, without validation.
    Schemes::DaneAutoryzujace Convert() const;

    // Appends an empty comment and this record's element as the last two
    // children of the document element. A record without an identifier
    // type fails with InvalidOperationError wrapping the reason, and the
    // document is left as it was.
    void AppendSigature(xmlDoc* document) const;

    // The same identifier (exactly), first name and surname (letter case
    // ignored by culture-independent case folding), date of birth (to the
    // tick, whatever the kind) and amount (by value). An absent text on
    // either side, or no other record, gives false.
    bool Equals(const DataRecord* other) const;

    PropertyChangedEvent& PropertyChanged() noexcept { return propertyChanged_; }

    // Display metadata in declaration order: the five data properties with
    // short names and positions 1 to 5; TypIndentyfikatora and Order are
    // hidden and not browsable, the history bookkeeping hidden.
    static std::span<const PropertyDescriptor> Properties() noexcept;

private:
    Schemes::ItemChoiceType typIndentyfikatora_ = kIdentifierTypeUndetermined;
    std::optional<std::string> identyfikator_ = std::string();
    std::optional<std::string> pierwszeImie_ = std::string();
    std::optional<std::string> nazwisko_ = std::string();
    DateTime dataUrodzenia_ = DateTime(2000, 1, 1);
    Decimal kwota_;
    DateTime dataZapisu_;
    DateTime dataUzycia_;
    std::uint32_t rank_ = 0;
    PropertyChangedEvent propertyChanged_;
};

}  // namespace sidrel::AuthorizingData
