/*
 * Builds one address entry from text and matches addresses against it. Construction parses the
 * text strictly with QUrl and refuses it if it is invalid or relative; a match then compares only
 * the entry's chosen components.
 */
#include "trustedprofile/StageUrlAttribute.h"

#include "base/Error.h"

namespace sidrel::ui::TrustedProfile {

StageUrlAttribute::StageUrlAttribute(std::string_view address, UriComponents compare)
    : Compare(compare)
{
    QUrl url(QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size())), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        throw UriFormatError("Nieprawidłowy adres strony Profilu Zaufanego: \"" + std::string(address) + "\".");
    Value = std::move(url);
}

bool StageUrlAttribute::matches(const QUrl& address) const
{
    // An entry without an address never matches, whatever the address is.
    return Value && sameComponents(*Value, address, Compare);
}

}  // namespace sidrel::ui::TrustedProfile
