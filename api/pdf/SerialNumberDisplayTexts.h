#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sidrel {

// The display texts of the ETSI semantics identifiers in the text of a
// serial-number attribute, in their order: each blank-separated piece of the
// form XXXCC-ID (capital letters, then capitals and digits after the hyphen)
// whose prefix is PNO, IDC, PAS or TIN gives "<kind>, <CC>:<ID>", as
// "PESEL, PL:12345678901". Anything else gives nothing.
std::vector<std::string> decodeSerialNumberDisplayTexts(const std::optional<std::string>& serialNumber);

}  // namespace sidrel
