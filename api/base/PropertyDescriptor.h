#pragma once

#include <string_view>

namespace sidrel {

// What a model declares about one of its properties for grids and property
// views: the name a view binds to, the caption it shows, and whether the
// property is meant to be shown at all (a hidden one gets no column).
struct PropertyDescriptor {
    std::string_view name;
    std::string_view displayName;
    bool shown = true;
    // The place of the column in a view generated from the model, from 1;
    // 0 leaves the order to the declaration.
    int position = 0;
    // False keeps the property out of property lists as well.
    bool browsable = true;
};

}  // namespace sidrel
