#pragma once

#include "base/Visibility.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sidrel {

// Standard base64 with padding, on one line.
SIDREL_CXX_API std::string base64Encode(std::span<const std::uint8_t> bytes);

// Decodes standard padded base64; white space anywhere is ignored.
// Anything else that is not base64 gives nothing.
SIDREL_CXX_API std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text);

}  // namespace sidrel
