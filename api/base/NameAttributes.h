#pragma once

#include "base/Visibility.h"

#include <optional>
#include <string>
#include <string_view>

// The attribute types of X.500 distinguished names that the system knows
// by name, shared by the name parser and the certificate name text.
namespace sidrel::NameAttributes {

inline constexpr std::string_view kCommonName = "2.5.4.3";
inline constexpr std::string_view kSurname = "2.5.4.4";
inline constexpr std::string_view kSerialNumber = "2.5.4.5";
inline constexpr std::string_view kOrganizationalUnit = "2.5.4.11";
inline constexpr std::string_view kOrganization = "2.5.4.10";
inline constexpr std::string_view kName = "2.5.4.41";
inline constexpr std::string_view kGivenName = "2.5.4.42";
inline constexpr std::string_view kInitials = "2.5.4.43";
inline constexpr std::string_view kOrganizationIdentifier = "2.5.4.97";
inline constexpr std::string_view kEmailAddress = "1.2.840.113549.1.9.1";

// The dotted OID of an attribute type as written in a name text: a short or
// long name (CN, commonName, SN, surname, G, GN, givenName, ...; letter case
// ignored), "OID." followed by a dotted OID, or a dotted OID. Absent for a
// name it does not know.
SIDREL_CXX_API std::optional<std::string> oidOf(std::string_view type);

// The name that Windows writes for the attribute in its X.500 string form
// (CN, L, O, OU, E, C, S, STREET, T, G, I, SN, DC, SERIALNUMBER and a few
// rarer ones); absent when Windows writes "OID." and the dotted OID.
SIDREL_CXX_API std::optional<std::string_view> windowsNameOf(std::string_view oid);

}  // namespace sidrel::NameAttributes
