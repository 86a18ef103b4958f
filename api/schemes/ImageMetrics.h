#pragma once

#include "base/Visibility.h"
#include "schemes/Record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sidrel {

// An image the host adds to the visible PDF signature: the image file, and
// optionally a file whose pixels of one colour make the transparency mask.
// Read only, from XML in no namespace.
struct SIDREL_CXX_API ImageMetrics : schemes::RecordOf<ImageMetrics> {
    struct SIDREL_CXX_API ColorType : schemes::RecordOf<ColorType> {
        std::int32_t R = 0, G = 0, B = 0;
        static const schemes::RecordClass& describe();
    };

    std::optional<std::string> ImageFileName;
    std::optional<std::string> MaskFileName;
    bool MaskInverted = false;
    schemes::Child<ColorType> TransparentColor;

    // Reads an image-metrics text; a failure is a DocumentReadError wrapping its cause.
    static ImageMetrics Deserialize(std::string_view text);

    static const schemes::RecordClass& describe();
};

}  // namespace sidrel
