#pragma once

#include "base/Visibility.h"
#include "crypto/KeyUsageFlags.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sidrel {

// One extension of a certificate as stored: its type, criticality and the
// DER of its value.
struct SIDREL_CXX_API CertificateExtension {
    static constexpr std::string_view kKeyUsageOid = "2.5.29.15";
    static constexpr std::string_view kExtendedKeyUsageOid = "2.5.29.37";
    static constexpr std::string_view kSubjectAlternativeNameOid = "2.5.29.17";

    std::string oid;
    bool critical = false;
    std::string value;

    // The bits of a key-usage extension; absent for any other extension or
    // a value that does not decode.
    std::optional<KeyUsageFlags> keyUsage() const;
    // The purposes of an extended-key-usage extension as dotted OIDs, in
    // stored order; absent for any other extension or a value that does not
    // decode.
    std::optional<std::vector<std::string>> extendedKeyUsages() const;
};

}  // namespace sidrel
