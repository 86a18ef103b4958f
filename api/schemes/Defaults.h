#pragma once

#include "base/Visibility.h"

#include <optional>
#include <span>
#include <string_view>

namespace sidrel {

// The built-in parameter sets, compiled into the library from the files in
// api/defaults. Their texts are handed out byte for byte.
class SIDREL_CXX_API Defaults {
public:
    // "ParametryTarnel", "ParametryBrivo", "ParametryTolmek", "ParametryTolmek_KSeF".
    static std::span<const std::string_view> Names();
    // The stored text of the set with exactly this name (letter case counts).
    static std::optional<std::string_view> Parameters(std::string_view name);
};

}  // namespace sidrel
