#pragma once

#include "base/Visibility.h"
#include "schemes/RecordClass.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sidrel::schemes {

// A value reached by a property path: a text (possibly absent), an
// integer, or a boolean.
using PathValue = std::variant<std::optional<std::string>, std::int32_t, bool>;

// Property paths over a record tree. A path is member names joined by '.',
// with [index] after a list member: "PAdES.Widget.CustomText[0].Text".
// Every `...Specified` flag is a boolean member; enumerations are integers.
class SIDREL_CXX_API ObjectExtensions {
public:
    // Sets the member; false when the path leads through an absent record or
    // past the end of a list. A path that names no member, or a member of
    // another value type, is an ArgumentError naming the path.
    static bool SetPropertyValueByPath(Record& root, std::string_view path, PathValue value);

    // The member's value, of the asked type; through an absent record the
    // type's empty value (absent text, 0, false). Failures as above.
    static PathValue GetPropertyValueByPath(const Record& root, std::string_view path, PathValueType type);

    // The paths of every simple member of the tree as it is now (of one
    // value type, or of all), depth first in member order.
    static std::vector<std::string> GetPropertiesPath(const Record& root, std::optional<PathValueType> type);
};

}  // namespace sidrel::schemes
