/*
 * Paints a 2000×308 brand banner with QPainter and builds a separate 1-bit mask for its rounded
 * corners. paintBanner paints four layers in a fixed order: the paper gradient, the clipped ribbon
 * with its pattern and glow, the emblem, and then the frame lines. Every shape is placed from the
 * same file constants: the ribbon's slanted edge, the frame inset and the emblem centre (1730,
 * 154). The image has no alpha channel, so bannerMaskBits supplies the corner transparency, using
 * the same kCornerRadius that paintFrame's outer line follows.
 */
#include "BannerPainter.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QRadialGradient>

#include <cmath>
#include <numbers>

namespace sidrel::tools {
namespace {

constexpr double kFrameInset = 18.0;
constexpr double kFrameRadius = 26.0;
// The ribbon's slanted left edge: top and bottom x. Everything left of it
// (about 60% of the width) stays plain paper for the texts.
constexpr double kRibbonTopX = 1330.0;
constexpr double kRibbonBottomX = 1190.0;
constexpr double kEmblemX = 1730.0;
constexpr double kEmblemY = kBannerHeight / 2.0;

QColor withAlpha(QColor colour, int alpha)
{
    colour.setAlpha(alpha);
    return colour;
}

// The frame is the banner inset 18 px on every side, so it spans 1964×272. Both the ribbon clip
// and the dark frame line use this rectangle.
QRectF innerFrame()
{
    return QRectF(kFrameInset, kFrameInset, kBannerWidth - 2 * kFrameInset, kBannerHeight - 2 * kFrameInset);
}

// A band parallel to the ribbon's edge, `offset` to the left of it.
QPolygonF slantedBand(double offset, double width)
{
    return QPolygonF({QPointF(kRibbonTopX - offset - width, 0), QPointF(kRibbonTopX - offset, 0),
                      QPointF(kRibbonBottomX - offset, kBannerHeight),
                      QPointF(kRibbonBottomX - offset - width, kBannerHeight)});
}

void paintPaper(QPainter& p, const BrandStyle& style)
{
    // The gradient is vertical, running from a 3% lighter paper colour at the top to the plain
    // paper colour at the bottom.
    QLinearGradient paper(0, 0, 0, kBannerHeight);
    paper.setColorAt(0.0, style.paper.lighter(103));
    paper.setColorAt(1.0, style.paper);
    p.fillRect(QRectF(0, 0, kBannerWidth, kBannerHeight), paper);
}

// The caller has already clipped to the ribbon, so these lines may run past it and past the
// banner's right edge without showing outside the ribbon.
void paintPattern(QPainter& p, const BrandStyle& style)
{
    p.setBrush(Qt::NoBrush);
    switch (style.pattern) {
    case RibbonPattern::Waves:
        p.setPen(QPen(withAlpha(Qt::white, 46), 5));
        // There are seven sine lines with base heights 30, 72, … 282, sampled every 10 px from x
        // 1100 to 2000. Each line is phase-shifted by 0.7 radians so the waves do not line up.
        for (int line = 0; line < 7; ++line) {
            QPainterPath wave;
            const double baseY = 30.0 + line * 42.0;
            for (int x = 1100; x <= kBannerWidth; x += 10) {
                const double y = baseY + 14.0 * std::sin((x - 1100) / 95.0 + line * 0.7);
                // The first sample starts the path and each later sample extends it.
                if (x == 1100)
                    wave.moveTo(x, y);
                else
                    wave.lineTo(x, y);
            }
            p.drawPath(wave);
        }
        break;
    case RibbonPattern::Chevrons:
        p.setPen(QPen(withAlpha(Qt::white, 40), 9, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        // Each chevron peaks 70 px to the right at mid-height (y 154). The peaks start at x 1120
        // and repeat every 64 px, continuing past x 2000 so the right edge is covered.
        for (int x = 1120; x < kBannerWidth + 100; x += 64)
            p.drawPolyline(QPolygonF({QPointF(x, 0), QPointF(x + 70, kEmblemY), QPointF(x, kBannerHeight)}));
        break;
    case RibbonPattern::Pinstripes:
        p.setPen(QPen(withAlpha(Qt::white, 34), 4));
        // The diagonals run from the bottom at x up to the top at x+140. They start at x 1000 so
        // the stripes also cover the ribbon's lower-left corner.
        for (int x = 1000; x < kBannerWidth + 200; x += 28)
            p.drawLine(QPointF(x, kBannerHeight), QPointF(x + 140, 0));
        break;
    }
}

void paintRibbon(QPainter& p, const BrandStyle& style)
{
    QPainterPath frame;
    frame.addRoundedRect(innerFrame(), kFrameRadius, kFrameRadius);
    // The painter is saved here because two clips are applied below; restore at the end removes
    // both before the emblem is painted.
    p.save();
    p.setClipPath(frame);
    p.setPen(Qt::NoPen);

    // Two thin accent stripes lead into the ribbon.
    p.setBrush(withAlpha(style.accent, 110));
    // The stripes are drawn before the ribbon. They lie left of its edge, so the ribbon does not
    // cover them.
    p.drawPolygon(slantedBand(64, 10));
    p.setBrush(style.accent);
    p.drawPolygon(slantedBand(18, 30));

    QPainterPath ribbon;
    ribbon.addPolygon(QPolygonF({QPointF(kRibbonTopX, 0), QPointF(kBannerWidth, 0),
                                 QPointF(kBannerWidth, kBannerHeight), QPointF(kRibbonBottomX, kBannerHeight)}));
    ribbon.closeSubpath();
    // The gradient is horizontal, from the ribbon's bottom-left x (1190, dark colour) to the right
    // edge (mid colour).
    QLinearGradient fill(kRibbonBottomX, 0, kBannerWidth, 0);
    fill.setColorAt(0.0, style.dark);
    fill.setColorAt(1.0, style.mid);
    p.setBrush(fill);
    p.drawPath(ribbon);

    // The clip is intersected with the frame clip already in place, so the pattern and glow appear
    // only on the ribbon inside the frame.
    p.setClipPath(ribbon, Qt::IntersectClip);
    paintPattern(p, style);
    // A soft light behind the emblem.
    QRadialGradient glow(kEmblemX, kEmblemY, 190);
    glow.setColorAt(0.0, withAlpha(Qt::white, 60));
    glow.setColorAt(1.0, withAlpha(Qt::white, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(QPointF(kEmblemX, kEmblemY), 190, 190);
    p.restore();
}

// The shield is centred on the emblem. For shieldOutline(92, 224), the top is at y 42, the point
// at y 266, and the sides at x 1638 and 1822.
QPainterPath shieldOutline(double halfWidth, double height)
{
    const double top = kEmblemY - height / 2;
    QPainterPath shield;
    shield.moveTo(kEmblemX, top);
    shield.cubicTo(kEmblemX + halfWidth * 0.6, top + 18, kEmblemX + halfWidth, top + 10, kEmblemX + halfWidth,
                   top + 10);
    shield.lineTo(kEmblemX + halfWidth, top + height * 0.45);
    shield.cubicTo(kEmblemX + halfWidth, top + height * 0.75, kEmblemX + halfWidth * 0.45, top + height * 0.92,
                   kEmblemX, top + height);
    shield.cubicTo(kEmblemX - halfWidth * 0.45, top + height * 0.92, kEmblemX - halfWidth, top + height * 0.75,
                   kEmblemX - halfWidth, top + height * 0.45);
    shield.lineTo(kEmblemX - halfWidth, top + 10);
    shield.cubicTo(kEmblemX - halfWidth, top + 10, kEmblemX - halfWidth * 0.6, top + 18, kEmblemX, top);
    shield.closeSubpath();
    return shield;
}

// All points scale with size. For size 120 the pen is 19.2 px wide and the tick runs through
// (1679.6, 156.4), (1715.6, 192.4) and (1785.2, 115.6).
void paintTick(QPainter& p, const BrandStyle& style, double size)
{
    p.setPen(QPen(style.accent, size * 0.16, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(kEmblemX - size * 0.42, kEmblemY + size * 0.02),
                              QPointF(kEmblemX - size * 0.12, kEmblemY + size * 0.32),
                              QPointF(kEmblemX + size * 0.46, kEmblemY - size * 0.32)}));
}

void paintEmblem(QPainter& p, const BrandStyle& style)
{
    const QPen ring(Qt::white, 8);
    switch (style.emblem) {
    case Emblem::Seal:
        p.setPen(ring);
        p.setBrush(style.dark.darker(115));
        p.drawEllipse(QPointF(kEmblemX, kEmblemY), 104, 104);
        p.setPen(QPen(withAlpha(Qt::white, 150), 3, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(kEmblemX, kEmblemY), 84, 84);
        paintTick(p, style, 120);
        break;
    case Emblem::Rosette: {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        constexpr int kLobes = 20;
        // Twenty white discs of radius 20 are placed every 18° on a circle of radius 96. Together
        // with the disc of radius 100 below, they form a scalloped edge.
        for (int i = 0; i < kLobes; ++i) {
            const double angle = 2 * std::numbers::pi * i / kLobes;
            p.drawEllipse(QPointF(kEmblemX + 96 * std::cos(angle), kEmblemY + 96 * std::sin(angle)), 20, 20);
        }
        p.drawEllipse(QPointF(kEmblemX, kEmblemY), 100, 100);
        p.setBrush(style.dark);
        p.drawEllipse(QPointF(kEmblemX, kEmblemY), 86, 86);
        paintTick(p, style, 110);
        break;
    }
    case Emblem::Shield:
        p.setPen(ring);
        p.setBrush(style.dark.darker(120));
        p.drawPath(shieldOutline(92, 224));
        paintTick(p, style, 110);
        break;
    }
}

// The frame is painted last so its lines lie over the ribbon and the accent stripes.
void paintFrame(QPainter& p, const BrandStyle& style)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(withAlpha(style.mid, 120), 2));
    // The outer line is inset 8 px with radius 32 (kCornerRadius − 8), so it runs alongside the
    // masked corner arc.
    p.drawRoundedRect(QRectF(8, 8, kBannerWidth - 16, kBannerHeight - 16), kCornerRadius - 8, kCornerRadius - 8);
    p.setPen(QPen(style.dark, 5));
    p.drawRoundedRect(innerFrame(), kFrameRadius, kFrameRadius);
}

// Each coordinate is clamped into the band that lies kCornerRadius in from the edge. Only pixels
// in a corner square are then pulled toward that corner's arc centre; everywhere else the distance
// is 0. For example, pixel (0, 0) has centre (0.5, 0.5), nearest point (40, 40) and distance
// ≈55.9, which is greater than 40, so it is outside.
bool outsideRoundedCorners(int x, int y)
{
    // Pixel centres against the corner arcs.
    const double cx = x + 0.5;
    const double cy = y + 0.5;
    const double nearestX = cx < kCornerRadius ? kCornerRadius
                            : cx > kBannerWidth - kCornerRadius ? kBannerWidth - kCornerRadius
                                                                 : cx;
    const double nearestY = cy < kCornerRadius ? kCornerRadius
                            : cy > kBannerHeight - kCornerRadius ? kBannerHeight - kCornerRadius
                                                                  : cy;
    return std::hypot(cx - nearestX, cy - nearestY) > kCornerRadius;
}

}  // namespace

QImage paintBanner(const BrandStyle& style)
{
    // RGB32 carries no transparency; the corners come from bannerMaskBits instead.
    QImage image(kBannerWidth, kBannerHeight, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    paintPaper(p, style);
    paintRibbon(p, style);
    paintEmblem(p, style);
    paintFrame(p, style);
    // The painter is ended before the image is returned, so all painting is finished when the
    // image is copied out.
    p.end();
    return image;
}

std::vector<std::uint8_t> bannerMaskBits()
{
    // Each row takes (2000 + 7) / 8 = 250 bytes, so the mask is 77000 bytes. Pixel x = 9 sets byte
    // 1 with bit 0x40, because the most significant bit comes first.
    constexpr int kRowBytes = (kBannerWidth + 7) / 8;
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(kRowBytes) * kBannerHeight, 0);
    for (int y = 0; y < kBannerHeight; ++y)
        for (int x = 0; x < kBannerWidth; ++x)
            if (outsideRoundedCorners(x, y))
                bits[static_cast<std::size_t>(y * kRowBytes + x / 8)] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
    return bits;
}

}  // namespace sidrel::tools
