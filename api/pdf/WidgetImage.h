#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace sidrel::pdf {

enum class WidgetColorSpace { None = 0, Gray = 1, RGB = 2, CMYK = 3 };
enum class WidgetImageType { JPEG2000 = 0, JPEG = 1, Mask = 2, MaskInverted = 3, Custom = 4 };

// An image of the signature widget: its data in the form ImageType names
// (a JPEG or JPEG 2000 file, packed 1-bit mask rows from the top, or raw
// samples for Custom), with an optional mask image and colour-key ranges.
// An image without data is not drawn.
struct WidgetImage {
    int BitsPerComponent = 0;
    WidgetColorSpace ColorSpaceType = WidgetColorSpace::RGB;
    std::vector<std::uint8_t> Data;
    int Height = 0;
    WidgetImageType ImageType = WidgetImageType::JPEG;
    bool Interpolate = false;
    std::vector<std::pair<int, int>> MaskColorComponents;
    std::string ResourceName;
    int Width = 0;

    // The image's own mask image, made empty on first use.
    WidgetImage& MaskImage()
    {
        if (!mask_)
            mask_ = std::make_unique<WidgetImage>();
        return *mask_;
    }
    // The mask image when it holds data, else null.
    const WidgetImage* maskImage() const noexcept { return mask_ && !mask_->empty() ? mask_.get() : nullptr; }
    void AddMaskColorComponent(int minimum, int maximum) { MaskColorComponents.emplace_back(minimum, maximum); }

    bool empty() const noexcept { return Data.empty() || Width <= 0 || Height <= 0; }

private:
    std::unique_ptr<WidgetImage> mask_;
};

// An image drawn at a place of the widget (see WidgetRenderer for units).
struct PlacedImage {
    WidgetImage image;
    double X = 0;
    double Y = 0;
    double SizeX = 0;
    double SizeY = 0;
};

}  // namespace sidrel::pdf
