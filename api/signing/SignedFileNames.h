#pragma once

#include "base/Visibility.h"
#include "signing/ContentType.h"

#include <optional>
#include <string>
#include <string_view>

namespace sidrel {

// File-name rules of the signing cores. Names are UTF-8 text; both '/' and
// '\' separate folders, so names written on Linux and on Windows both work.
// An absent name (std::nullopt) is an ArgumentNullError; a name holding a
// double quote, an angle bracket, a vertical bar or a control character is
// an ArgumentError. Neither function looks at the disk.

// The content type from the name's extension, compared without regard to
// letter case. An unknown or missing extension, or an empty name, gives
// ContentType::Nieznany.
SIDREL_CXX_API ContentType detectContentType(std::optional<std::string_view> fileName);

// The default name of the signed file: ".signed" before the extension, or
// the counter after an existing ".signed" marker counted up by one
// ("faktura.signed.xml" gives "faktura.signed1.xml"). The folder part is
// kept as written. An empty name is an ArgumentError.
SIDREL_CXX_API std::string buildSignedFileName(std::optional<std::string_view> fileName);

}  // namespace sidrel
