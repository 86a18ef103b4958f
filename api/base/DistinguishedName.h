#pragma once

#include "base/Visibility.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sidrel {

// A distinguished name read from its text, in either of the two forms that
// reach the system:
// - the Windows X.500 string form: CN=Jan Kowalski, O="Firma, S.A.", C=PL
//   (values with special characters in double quotes, "" for a quote);
// - the RFC 4514 form: CN=Jan Kowalski,O=Firma\, S.A.,C=PL (backslash
//   escapes, \2C hex pairs, #hex for an encoded value).
// Separators are "," or ";" between RDNs and "+" inside a multi-valued RDN.
// Attribute types are recognised by short or long name in any letter case,
// as OID.x.y.z or as a dotted OID.
//
// Reading never fails: a piece without "=" is taken as part of the value
// before it (an unescaped comma), an unclosed quote runs to the end, and a
// text without any "=" gives an empty name.
class SIDREL_CXX_API DistinguishedName {
public:
    struct Attribute {
        // The dotted OID when the type is known, else the type as written.
        std::string type;
        std::string value;
        // Index of the RDN in text order; attributes joined by "+" share it.
        std::size_t rdn = 0;
    };

    DistinguishedName() = default;
    explicit DistinguishedName(std::string_view text);

    // The first attribute of each type in text order; absent when the name
    // has none. An attribute written with an empty value is present and empty.
    // `Name` is the X.520 name attribute (2.5.4.41, "name").
    const std::optional<std::string>& Name() const noexcept { return name_; }
    const std::optional<std::string>& CommonName() const noexcept { return commonName_; }
    const std::optional<std::string>& GivenName() const noexcept { return givenName_; }
    const std::optional<std::string>& Surname() const noexcept { return surname_; }
    const std::optional<std::string>& Initials() const noexcept { return initials_; }
    const std::optional<std::string>& SerialNumber() const noexcept { return serialNumber_; }
    const std::optional<std::string>& OrganizationIdentifier() const noexcept { return organizationIdentifier_; }

    const std::vector<Attribute>& attributes() const noexcept { return attributes_; }
    // The first value of the attribute with this dotted OID.
    std::optional<std::string> find(std::string_view oid) const;

private:
    std::vector<Attribute> attributes_;
    std::optional<std::string> name_;
    std::optional<std::string> commonName_;
    std::optional<std::string> givenName_;
    std::optional<std::string> surname_;
    std::optional<std::string> initials_;
    std::optional<std::string> serialNumber_;
    std::optional<std::string> organizationIdentifier_;
};

}  // namespace sidrel
