#pragma once

#include "xml/LibXml.h"

#include <optional>
#include <string>
#include <string_view>

namespace sidrel::libxml {

// The document type declaration ("<!DOCTYPE ... >", internal subset
// included) exactly as `bytes` write it, as UTF-8, for writing the
// document back with its declaration untouched; libxml2 would write its
// own form of the declarations. Nothing when `document` (read from
// `bytes`) has none, or when its bytes cannot be taken as they are: a
// document whose encoding is not ASCII-compatible (UTF-16), or whose
// declaration holds characters beyond ASCII in an encoding other than
// UTF-8.
std::optional<std::string> documentTypeAsWritten(std::string_view bytes, const xmlDoc& document);

}  // namespace sidrel::libxml
