#pragma once

#include "base/DateTime.h"
#include "base/Decimal.h"
#include "base/EnumTable.h"
#include "base/Visibility.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <libxml/tree.h>

// The authorizing-data element of the e-Deklaracje signature definitions:
// what signing with authorizing data appends to a tax declaration, and what
// the signature reading finds in one.
namespace sidrel::AuthorizingData::Schemes {

inline constexpr std::string_view kDaneAutoryzujaceNamespace =
    "http://e-deklaracje.mf.gov.pl/Repozytorium/Definicje/Podpis/";
inline constexpr std::string_view kXmlSchemaInstanceNamespace = "http://www.w3.org/2001/XMLSchema-instance";
inline constexpr std::string_view kXmlSchemaNamespace = "http://www.w3.org/2001/XMLSchema";

// Which identifier element the record carries.
enum class ItemChoiceType : std::int32_t {
    NIP = 0,
    PESEL = 1,
};

// DaneAutoryzujace, members in element order. A text member that is absent
// is left out of the element; an empty one gives an empty element.
struct SIDREL_CXX_API DaneAutoryzujace {
    // The identifier: the NIP or PESEL element's text.
    std::optional<std::string> Item;
    // Chooses the element name of Item.
    ItemChoiceType ItemElementName = ItemChoiceType::NIP;
    std::optional<std::string> ImiePierwsze;
    std::optional<std::string> Nazwisko;
    // Only the date is written; it reads back at midnight.
    DateTime DataUrodzenia;
    Decimal Kwota;
};

// Maps an element named DaneAutoryzujace in the e-Deklaracje namespace onto
// the record: children matched by name in that namespace, the first NIP or
// PESEL choosing ItemElementName, other children read past. Another name or
// namespace, a date that is no xs:date, an amount that is no xs:decimal or
// text holding an element fails with InvalidOperationError.
SIDREL_CXX_API DaneAutoryzujace readDaneAutoryzujace(const xmlNode& element);

// Appends an empty comment and then the element as the last two children
// of the document element, after whatever is there (a closing line break
// included). The element uses a prefix, or the default namespace, that is
// bound to the e-Deklaracje namespace in scope at the document element;
// otherwise it declares that namespace as its default. It declares the xsi
// and xsd prefixes for their namespaces where those are not in scope. No
// white space is written inside it. Throws InvalidOperationError for a
// document without a document element, and InvalidOperationError wrapping
// the reason for an ItemElementName that is no member.
SIDREL_CXX_API void appendDaneAutoryzujace(xmlDoc* document, const DaneAutoryzujace& data);

}  // namespace sidrel::AuthorizingData::Schemes

namespace sidrel {

template <>
struct EnumTable<AuthorizingData::Schemes::ItemChoiceType> {
    static constexpr EnumMember<AuthorizingData::Schemes::ItemChoiceType> members[] = {
        {AuthorizingData::Schemes::ItemChoiceType::NIP, "NIP"},
        {AuthorizingData::Schemes::ItemChoiceType::PESEL, "PESEL"},
    };
};

}  // namespace sidrel
