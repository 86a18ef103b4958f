#pragma once

#include <QColor>
#include <QImage>

#include <cstdint>
#include <vector>

namespace sidrel::tools {

// Size of every background picture and of its mask.
inline constexpr int kBannerWidth = 2000;
inline constexpr int kBannerHeight = 308;
// Radius of the banner's rounded corners, cut away by the mask.
inline constexpr double kCornerRadius = 40.0;

enum class RibbonPattern { Waves, Chevrons, Pinstripes };
enum class Emblem { Seal, Rosette, Shield };

// The colours and motifs of one brand.
struct BrandStyle {
    QColor paper;   // the plain area where the texts are drawn
    QColor dark;    // frame and ribbon start
    QColor mid;     // ribbon end
    QColor accent;  // stripe along the ribbon and the tick of the emblem
    RibbonPattern pattern;
    Emblem emblem;
};

// The banner of a brand: light paper on the left for the black texts, a
// framed ribbon with the brand's emblem on the right. RGB, no alpha.
QImage paintBanner(const BrandStyle& style);

// The mask shared by every banner: 1 marks a transparent pixel (outside
// the rounded corners). Rows from the top, MSB first, each row padded to
// a whole byte.
std::vector<std::uint8_t> bannerMaskBits();

}  // namespace sidrel::tools
