#pragma once

#include "base/PropertyDescriptor.h"
#include "base/Visibility.h"
#include "reading/SubjectIdType.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace sidrel {

// The identifier of a signer: its kind, the issuing country and the
// identifier itself.
class SIDREL_CXX_API SubjectId {
public:
    // A country code that is empty or blanks only is stored as none.
    SubjectId(SubjectIdType type, std::optional<std::string> countryCode, std::string id);
    // The identifier classified: a valid PESEL gives kind PESEL with
    // country "PL", else a valid NIP kind NIP with the country the NIP
    // reports, else kind Brak without a country. Id is the text as given.
    explicit SubjectId(std::string id);

    SubjectIdType Type() const noexcept { return type_; }
    const std::optional<std::string>& CountryCode() const noexcept { return countryCode_; }
    const std::string& Id() const noexcept { return id_; }

    // "PL:12345678901" with a country code, else the Id alone.
    std::string GetIdFull() const;
    // The kind's description, ", " and GetIdFull ("PESEL, PL:12345678901";
    // for Brak, whose description is empty, ", 12345").
    std::string ToString() const;

    // Type "Rodzaj", CountryCode "Kraj", Id "Identyfikator".
    static std::span<const PropertyDescriptor> Properties() noexcept;

    bool operator==(const SubjectId&) const = default;

private:
    SubjectIdType type_;
    std::optional<std::string> countryCode_;
    std::string id_;
};

}  // namespace sidrel
