// The font- and image-metrics readers over arbitrary text, then the
// operations that use what they read (files are named by the input, so only
// the readers and AddFont see it; AddText never fails).
#include "base/Error.h"
#include "schemes/FontMetrics.h"
#include "schemes/ImageMetrics.h"
#include "schemes/PDFWidget.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    sidrel::PDFWidget widget;
    try {
        const sidrel::FontMetrics metrics = sidrel::FontMetrics::Deserialize(text);
        (void)metrics.PSFontName();
        (void)metrics.SubsetFontName();
        widget.AddFont(text);
    } catch (const sidrel::Error&) {
    }
    try {
        (void)sidrel::ImageMetrics::Deserialize(text);
    } catch (const sidrel::Error&) {
    }
    widget.AddText(text);
    return 0;
}
