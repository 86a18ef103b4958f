/*
 * Maps the attribute types of distinguished-name texts to dotted OIDs, and OIDs back to the names
 * Windows writes, using one table of known attributes. oidOf tries an "OID."-prefixed OID first,
 * then a bare dotted OID, then the table's names. windowsNameOf searches the same table by OID.
 */
#include "base/NameAttributes.h"

#include "base/AsciiText.h"

#include <array>

namespace sidrel::NameAttributes {
namespace {

// One table row: the OID, the Windows short name and up to three other names, with unused slots
// left empty.
struct KnownAttribute {
    std::string_view oid;
    // Empty when Windows has no name for it.
    std::string_view windowsName;
    std::array<std::string_view, 3> otherNames;
};

// The Windows names are those of its RDN attribute table; the other names
// are the ones of RFC 4514, LDAP and OpenSSL that name texts carry.
constexpr KnownAttribute kKnownAttributes[] = {
    {kCommonName, "CN", {"commonName"}},
    {"2.5.4.7", "L", {"localityName"}},
    {kOrganization, "O", {"organizationName"}},
    {kOrganizationalUnit, "OU", {"organizationalUnitName"}},
    {kEmailAddress, "E", {"Email", "emailAddress"}},
    {"2.5.4.6", "C", {"countryName"}},
    {"2.5.4.8", "S", {"ST", "stateOrProvinceName"}},
    {"2.5.4.9", "STREET", {"streetAddress"}},
    {"2.5.4.12", "T", {"title"}},
    {kGivenName, "G", {"GN", "givenName"}},
    {kInitials, "I", {"initials"}},
    {kSurname, "SN", {"surname"}},
    {"0.9.2342.19200300.100.1.25", "DC", {"domainComponent"}},
    {"2.5.4.13", "Description", {}},
    {"2.5.4.17", "PostalCode", {}},
    {"2.5.4.18", "POBox", {"postOfficeBox"}},
    {"2.5.4.20", "Phone", {"telephoneNumber"}},
    {"2.5.4.24", "X21Address", {}},
    {"2.5.4.46", "dnQualifier", {}},
    {kSerialNumber, "SERIALNUMBER", {"serialNumber"}},
    {kName, "", {"name"}},
    {kOrganizationIdentifier, "", {"organizationIdentifier"}},
    {"0.9.2342.19200300.100.1.1", "", {"UID", "userId"}},
    {"2.5.4.44", "", {"generationQualifier"}},
    {"2.5.4.65", "", {"pseudonym"}},
};

bool isDottedOid(std::string_view text) noexcept
{
    if (text.empty() || text.front() == '.' || text.back() == '.' || text.find('.') == std::string_view::npos)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '.') {
            // Never reads past the end, because the checks above have refused a dot as the last
            // character.
            if (text[i + 1] == '.')
                return false;
        } else if (!ascii::isDigit(text[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<std::string> oidOf(std::string_view type)
{
    if (type.size() > 4 && ascii::equalsIgnoreCase(type.substr(0, 4), "OID."))
        return isDottedOid(type.substr(4)) ? std::optional<std::string>(type.substr(4)) : std::nullopt;
    if (isDottedOid(type))
        return std::string(type);
    // Rows are searched in order and the first matching name wins, with letter case ignored, so
    // "gn" gives the given-name OID.
    for (const auto& attribute : kKnownAttributes) {
        if (!attribute.windowsName.empty() && ascii::equalsIgnoreCase(type, attribute.windowsName))
            return std::string(attribute.oid);
        for (const auto name : attribute.otherNames)
            if (!name.empty() && ascii::equalsIgnoreCase(type, name))
                return std::string(attribute.oid);
    }
    return std::nullopt;
}

std::optional<std::string_view> windowsNameOf(std::string_view oid)
{
    for (const auto& attribute : kKnownAttributes)
        if (attribute.oid == oid && !attribute.windowsName.empty())
            return attribute.windowsName;
    return std::nullopt;
}

}  // namespace sidrel::NameAttributes
