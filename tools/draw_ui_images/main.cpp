// Draws the 22 pictures of the UI library as 32-bit PNGs with alpha, each
// at its own size, into the folder named on the command line.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// The shared palette; most pictures combine these colours with a few of their own.
const QColor kGreen(0x2e, 0x9e, 0x3e);
const QColor kRed(0xd3, 0x2f, 0x2f);
const QColor kOrange(0xe6, 0x8a, 0x00);
const QColor kYellow(0xf2, 0xb6, 0x00);
const QColor kBlue(0x1e, 0x6f, 0xc8);
const QColor kGold(0xd9, 0xa4, 0x1e);
const QColor kGoldDark(0x8a, 0x62, 0x08);
const QColor kInk(0x3c, 0x46, 0x52);
const QColor kPaperEdge(0x6f, 0x80, 0x94);

// One output image. name becomes the PNG file name, size is both width and height in pixels, and
// draw paints onto a painter already set up for that square.
struct Picture {
    const char* name;
    int size;
    std::function<void(QPainter&)> draw;
};

QPen pen(const QColor& colour, qreal width)
{
    // Round caps and joins soften the ends of short strokes and the corners at these small sizes;
    // with a round cap, drawPoint also gives a round dot.
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Badges drawn in a circle (or triangle) of radius r at centre c.
void disc(QPainter& p, QPointF c, qreal r, const QColor& fill)
{
    // The white outline, a fifth of the radius thick, separates the badge from what it overlaps; r
    // 9 gives a 1.8 px ring.
    p.setPen(pen(Qt::white, r / 5));
    p.setBrush(fill);
    p.drawEllipse(c, r, r);
}

void check(QPainter& p, QPointF c, qreal r, const QColor& colour = Qt::white)
{
    p.setPen(pen(colour, r / 3.2));
    p.setBrush(Qt::NoBrush);
    // The tick runs from left of centre down to just below centre, then up to the upper right, all
    // scaled by r. Its stroke is r/3.2 thick, about 2.8 px at r 9.
    const QPointF points[] = {c + QPointF(-r * 0.5, 0), c + QPointF(-r * 0.12, r * 0.4), c + QPointF(r * 0.55, -r * 0.42)};
    p.drawPolyline(points, 3);
}

void cross(QPainter& p, QPointF c, qreal r, const QColor& colour = Qt::white, qreal width = 0)
{
    // A width of 0 means r/3.2. The arms reach 0.42 r from the centre along each axis; for the
    // delete icon, r 11 gives 4.62 px, so the cross spans about 1.4 to 10.6 on a 12 px canvas.
    p.setPen(pen(colour, width > 0 ? width : r / 3.2));
    const qreal d = r * 0.42;
    p.drawLine(c + QPointF(-d, -d), c + QPointF(d, d));
    p.drawLine(c + QPointF(-d, d), c + QPointF(d, -d));
}

void okBadge(QPainter& p, QPointF c, qreal r)
{
    disc(p, c, r, kGreen);
    check(p, c, r);
}

void errorBadge(QPainter& p, QPointF c, qreal r)
{
    disc(p, c, r, kRed);
    cross(p, c, r);
}

void warningTriangle(QPainter& p, QPointF c, qreal r)
{
    // The triangle is 2.1 r wide and 1.8 r tall, with its apex at the top. The exclamation mark is
    // a stroke from 0.42 r above the centre to 0.2 r below it, with a dot at 0.52 r below.
    QPainterPath triangle;
    triangle.moveTo(c + QPointF(0, -r));
    triangle.lineTo(c + QPointF(r * 1.05, r * 0.8));
    triangle.lineTo(c + QPointF(-r * 1.05, r * 0.8));
    triangle.closeSubpath();
    p.setPen(pen(Qt::white, r / 6));
    p.setBrush(kYellow);
    p.drawPath(triangle);
    p.setPen(pen(kInk, r / 4.5));
    p.drawLine(c + QPointF(0, -r * 0.42), c + QPointF(0, r * 0.2));
    p.drawPoint(c + QPointF(0, r * 0.52));
}

// A certificate sheet with text lines and a seal; the badge goes bottom right.
void certificate(QPainter& p)
{
    p.setPen(pen(kPaperEdge, 1.4));
    p.setBrush(QColor(0xfb, 0xfc, 0xfe));
    // Coordinates assume the 40 px canvas. The sheet spans x 3.5 to 31.5 and y 4.5 to 29.5, so the
    // badge at (29.5, 29.5) with radius 9 overlaps its lower right corner.
    p.drawRoundedRect(QRectF(3.5, 4.5, 28, 25), 2, 2);
    p.setPen(pen(QColor(0x9a, 0xa8, 0xb8), 1.6));
    p.drawLine(QPointF(8, 10), QPointF(27, 10));
    p.drawLine(QPointF(8, 14.5), QPointF(27, 14.5));
    p.drawLine(QPointF(8, 19), QPointF(20, 19));
    // seal with ribbons
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xc0, 0x39, 0x2b));
    QPainterPath ribbons;
    ribbons.moveTo(9, 26);
    ribbons.lineTo(7.5, 33);
    ribbons.lineTo(10, 31.5);
    ribbons.lineTo(11.5, 33.5);
    ribbons.lineTo(12.5, 26);
    ribbons.closeSubpath();
    p.drawPath(ribbons);
    p.setBrush(QColor(0xe0, 0x4b, 0x3a));
    p.drawEllipse(QPointF(11, 24.5), 4, 4);
}

// Any callable taking the painter, centre and radius can be the badge. All five certificate
// pictures share this sheet and differ only in the badge.
void certificateWith(QPainter& p, const std::function<void(QPainter&, QPointF, qreal)>& badge)
{
    certificate(p);
    badge(p, QPointF(29.5, 29.5), 9);
}

// A gold key lying from top left to bottom right.
void key(QPainter& p)
{
    // The key is one path: ring, shaft and tooth are united and then the hole is subtracted, so a
    // single outline is stroked with no seams where the parts meet.
    p.setPen(pen(kGoldDark, 1.2));
    p.setBrush(kGold);
    QPainterPath shape;
    shape.addEllipse(QPointF(10, 10), 7, 7);
    QPainterPath shaft;
    shaft.moveTo(13, 15.5);
    shaft.lineTo(15.5, 13);
    shaft.lineTo(27, 24.5);
    shaft.lineTo(24.5, 27);
    shaft.closeSubpath();
    shape = shape.united(shaft);
    QPainterPath tooth;
    tooth.moveTo(20.5, 20.5);
    tooth.lineTo(23, 18);
    tooth.lineTo(25, 20);
    tooth.lineTo(22.5, 22.5);
    tooth.closeSubpath();
    shape = shape.united(tooth);
    QPainterPath hole;
    hole.addEllipse(QPointF(8.5, 8.5), 2.4, 2.4);
    p.drawPath(shape.subtracted(hole));
}

void globe(QPainter& p, QPointF c, qreal r)
{
    p.setPen(pen(QColor(0x15, 0x4e, 0x8f), 1));
    p.setBrush(QColor(0x5d, 0xa9, 0xe9));
    // A filled disc, then a narrower ellipse as a meridian and two lines for the equator and axis,
    // drawn in a light colour over it.
    p.drawEllipse(c, r, r);
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(QColor(0xe8, 0xf3, 0xfd), 0.9));
    p.drawEllipse(c, r * 0.42, r);
    p.drawLine(c + QPointF(-r, 0), c + QPointF(r, 0));
    p.drawLine(c + QPointF(0, -r), c + QPointF(0, r));
}

void magnifier(QPainter& p)
{
    // The handle is drawn before the lens, so the lens (radius 4.8 around 6.5, 6.5) covers the
    // handle's inner end. The lens leaves room inside for the plus or minus that the zoom pictures
    // add.
    p.setPen(pen(QColor(0x4a, 0x4a, 0x4a), 2.6));
    p.drawLine(QPointF(10, 10), QPointF(14.2, 14.2));
    p.setPen(pen(kInk, 1.4));
    p.setBrush(QColor(0xdd, 0xee, 0xfb));
    p.drawEllipse(QPointF(6.5, 6.5), 4.8, 4.8);
}

void padlockBody(QPainter& p, bool open)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(QColor(0x80, 0x86, 0x8c), 1.8));
    QPainterPath shackle;
    // When open, the shackle sits 0.5 higher and its right leg stops at 5.2, above the body's top
    // edge at 7.5, so it shows as released. When closed, both legs run down to 8, just inside the
    // body.
    if (open) {
        // the left leg stays in the body, the right one is lifted out
        shackle.moveTo(4.5, 8);
        shackle.lineTo(4.5, 4);
        // The arc starts at the left leg (180 degrees) and sweeps -180 degrees, clockwise over the
        // top, to the right leg.
        shackle.arcTo(QRectF(4.5, 0.5, 7, 7), 180, -180);
        shackle.lineTo(11.5, 5.2);
    } else {
        shackle.moveTo(4.5, 8);
        shackle.lineTo(4.5, 5);
        shackle.arcTo(QRectF(4.5, 1, 7, 7), 180, -180);
        shackle.lineTo(11.5, 8);
    }
    p.drawPath(shackle);
    p.setPen(pen(kGoldDark, 1));
    p.setBrush(kGold);
    // The body is filled after the shackle, so it hides the ends of the legs below y 7.5.
    p.drawRoundedRect(QRectF(2.5, 7.5, 11, 7.5), 1.2, 1.2);
    p.setPen(pen(kGoldDark, 1.4));
    p.drawLine(QPointF(8, 10.3), QPointF(8, 12.3));
}

std::vector<Picture> pictures()
{
    // Each name must be unique, since a repeated name would overwrite the earlier PNG; the order
    // is only the order of writing.
    return {
        {"Action_Delete_12x12", 12, [](QPainter& p) { cross(p, QPointF(6, 6), 11, kRed, 2.4); }},
        {"Action_Edit_12x12", 12,
         [](QPainter& p) {
             // The pencil is one closed outline from the tip at the lower left up to the top
             // right; a short dark stroke then marks the graphite at the tip.
             p.setPen(pen(QColor(0x8a, 0x5a, 0x00), 0.8));
             p.setBrush(kYellow);
             QPainterPath pencil;
             pencil.moveTo(1.2, 10.8);
             pencil.lineTo(2, 8);
             pencil.lineTo(8.6, 1.4);
             pencil.lineTo(10.6, 3.4);
             pencil.lineTo(4, 10);
             pencil.closeSubpath();
             p.drawPath(pencil);
             p.setPen(pen(kInk, 1.2));
             p.drawLine(QPointF(1.2, 10.8), QPointF(2.4, 10.4));
         }},
        {"move_left_flat_12px", 12,
         [](QPainter& p) {
             p.setPen(Qt::NoPen);
             p.setBrush(kBlue);
             QPainterPath arrow;
             arrow.moveTo(0.8, 6);
             arrow.lineTo(6, 1.2);
             arrow.lineTo(6, 4.2);
             arrow.lineTo(11.2, 4.2);
             arrow.lineTo(11.2, 7.8);
             arrow.lineTo(6, 7.8);
             arrow.lineTo(6, 10.8);
             arrow.closeSubpath();
             p.drawPath(arrow);
         }},
        {"certificate_business_ok", 40, [](QPainter& p) { certificateWith(p, okBadge); }},
        {"certificate_business_time", 40,
         [](QPainter& p) {
             // The badge's hands run from the centre up to 0.6 r and down-right to the point (0.45
             // r, 0.2 r), in a fixed 1.8 px white stroke.
             certificateWith(p, [](QPainter& q, QPointF c, qreal r) {
                 disc(q, c, r, kOrange);
                 q.setPen(pen(Qt::white, 1.8));
                 q.drawLine(c, c + QPointF(0, -r * 0.6));
                 q.drawLine(c, c + QPointF(r * 0.45, r * 0.2));
             });
         }},
        {"certificate_business_warning", 40, [](QPainter& p) { certificateWith(p, warningTriangle); }},
        {"certificate_business_remove", 40,
         [](QPainter& p) {
             certificateWith(p, [](QPainter& q, QPointF c, qreal r) {
                 disc(q, c, r, kRed);
                 q.setPen(pen(Qt::white, r / 3.2));
                 q.drawLine(c + QPointF(-r * 0.5, 0), c + QPointF(r * 0.5, 0));
             });
         }},
        {"certificate_business_error", 40,
         [](QPainter& p) {
             certificateWith(p, [](QPainter& q, QPointF c, qreal r) { errorBadge(q, c, r); });
         }},
        {"key_ok", 32,
         [](QPainter& p) {
             key(p);
             // r 7.2 at (24, 24) puts the badge over the key's blade end on the 32 px canvas.
             okBadge(p, QPointF(24, 24), 7.2);
         }},
        {"key_error", 32,
         [](QPainter& p) {
             key(p);
             errorBadge(p, QPointF(24, 24), 7.2);
         }},
        {"home_16px", 16,
         [](QPainter& p) {
             // Both rectangles share the brown outline; the roof is drawn after the walls so it
             // covers their top edge.
             p.setPen(pen(QColor(0x6d, 0x4c, 0x41), 1));
             p.setBrush(QColor(0xf5, 0xe6, 0xc8));
             p.drawRect(QRectF(3.5, 7.5, 9, 7));
             p.setBrush(kRed);
             QPainterPath roof;
             roof.moveTo(1, 8.5);
             roof.lineTo(8, 1.5);
             roof.lineTo(15, 8.5);
             roof.closeSubpath();
             p.drawPath(roof);
             p.setBrush(QColor(0x8d, 0x6e, 0x63));
             p.drawRect(QRectF(6.5, 10.5, 3, 4));
         }},
        {"zoom_in_16px", 16,
         [](QPainter& p) {
             magnifier(p);
             p.setPen(pen(kInk, 1.4));
             p.drawLine(QPointF(4.2, 6.5), QPointF(8.8, 6.5));
             p.drawLine(QPointF(6.5, 4.2), QPointF(6.5, 8.8));
         }},
        {"zoom_out_16px", 16,
         [](QPainter& p) {
             magnifier(p);
             p.setPen(pen(kInk, 1.4));
             p.drawLine(QPointF(4.2, 6.5), QPointF(8.8, 6.5));
         }},
        {"view_page_100percent_16px", 16,
         [](QPainter& p) {
             // The page outline has a folded top right corner. The two bars and two dots inside
             // mark the 1:1 zoom.
             p.setPen(pen(kPaperEdge, 1));
             p.setBrush(Qt::white);
             QPainterPath page;
             page.moveTo(2.5, 0.5);
             page.lineTo(10.5, 0.5);
             page.lineTo(13.5, 3.5);
             page.lineTo(13.5, 15.5);
             page.lineTo(2.5, 15.5);
             page.closeSubpath();
             p.drawPath(page);
             p.setPen(pen(kBlue, 1.3));
             p.drawLine(QPointF(5, 6), QPointF(5, 12));
             p.drawLine(QPointF(11, 6), QPointF(11, 12));
             p.drawPoint(QPointF(8, 7.5));
             p.drawPoint(QPointF(8, 10.5));
         }},
        {"symbol_update_16px", 16,
         [](QPainter& p) {
             p.setPen(pen(kGreen, 2));
             p.setBrush(Qt::NoBrush);
             // Qt arc angles are in sixteenths of a degree. The arc starts at 12 o'clock and
             // sweeps 280 degrees counter-clockwise, leaving an 80 degree gap at the upper right,
             // where the arrow head is drawn.
             p.drawArc(QRectF(2.5, 2.5, 11, 11), 90 * 16, 280 * 16);
             p.setPen(Qt::NoPen);
             p.setBrush(kGreen);
             QPainterPath head;
             head.moveTo(7, 0);
             head.lineTo(11.5, 2.8);
             head.lineTo(7, 5.6);
             head.closeSubpath();
             p.drawPath(head);
         }},
        {"hourglass_16px", 16,
         [](QPainter& p) {
             p.setPen(pen(QColor(0x6d, 0x4c, 0x41), 1.6));
             // The caps are drawn first and the glass after them, so the glass outline sits over
             // the caps' inner edge.
             p.drawLine(QPointF(3, 1.5), QPointF(13, 1.5));
             p.drawLine(QPointF(3, 14.5), QPointF(13, 14.5));
             p.setPen(pen(kInk, 0.9));
             p.setBrush(QColor(0xe3, 0xf2, 0xfd));
             QPainterPath glass;
             glass.moveTo(4.5, 2.5);
             glass.lineTo(11.5, 2.5);
             glass.lineTo(8.8, 8);
             glass.lineTo(11.5, 13.5);
             glass.lineTo(4.5, 13.5);
             glass.lineTo(7.2, 8);
             glass.closeSubpath();
             p.drawPath(glass);
             p.setPen(Qt::NoPen);
             p.setBrush(kYellow);
             QPainterPath sand;
             sand.moveTo(6, 4.5);
             sand.lineTo(10, 4.5);
             sand.lineTo(8, 7.5);
             sand.closeSubpath();
             // A second subpath in the same path adds the lower heap, and both heaps are filled in
             // one draw.
             sand.moveTo(8, 10);
             sand.lineTo(10.8, 13);
             sand.lineTo(5.2, 13);
             sand.closeSubpath();
             p.drawPath(sand);
         }},
        {"internet_ok_2_16px", 16,
         [](QPainter& p) {
             globe(p, QPointF(7, 7), 6.2);
             // The badge at (11.5, 11.5) with r 4.3 overlaps the globe's lower right quarter.
             okBadge(p, QPointF(11.5, 11.5), 4.3);
         }},
        {"internet_error_16px", 16,
         [](QPainter& p) {
             globe(p, QPointF(7, 7), 6.2);
             errorBadge(p, QPointF(11.5, 11.5), 4.3);
         }},
        {"padlock_16px", 16, [](QPainter& p) { padlockBody(p, false); }},
        {"padlock_partial_16px", 16,
         [](QPainter& p) {
             padlockBody(p, false);
             // The warning triangle with r 4.2 sits over the padlock body's lower right.
             warningTriangle(p, QPointF(11.6, 11.4), 4.2);
         }},
        {"padlock_open_16px", 16, [](QPainter& p) { padlockBody(p, true); }},
        {"website_secure_16px", 16,
         [](QPainter& p) {
             p.setPen(pen(kPaperEdge, 1));
             p.setBrush(Qt::white);
             p.drawRoundedRect(QRectF(0.5, 1.5, 15, 11), 1.2, 1.2);
             p.setPen(Qt::NoPen);
             p.setBrush(kBlue);
             p.drawRect(QRectF(1, 2, 14, 2.5));
             // save and restore confine the transform to the padlock. Drawn in its own 16 px
             // coordinates at 0.65 scale from (5.5, 5), it lands roughly within x 7 to 14 and y 5
             // to 15.
             p.save();
             p.translate(5.5, 5);
             p.scale(0.65, 0.65);
             padlockBody(p, false);
             p.restore();
         }},
    };
}

}  // namespace

int main(int argc, char** argv)
{
    // A wrong argument count exits with status 2, kept apart from the status 1 used for I/O
    // failures.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    // The offscreen platform is set before the application is created, so no display is needed to
    // paint the images.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // A missing folder is created together with any missing parents; if it cannot be created,
    // nothing is drawn.
    if (!folder.exists() && !QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    for (const Picture& picture : pictures()) {
        QImage image(picture.size, picture.size, QImage::Format_ARGB32_Premultiplied);
        // Filling with transparent first gives every unpainted pixel alpha 0, so only the drawing
        // is opaque.
        image.fill(Qt::transparent);
        {
            // The painter lives in its own block, so it has finished with the image before the
            // image is converted and saved.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            // Every drawing is made on a 16, 32 or 40 pixel grid of its own size.
            picture.draw(painter);
        }
        const QString path = folder.filePath(QString::fromLatin1(picture.name) + QStringLiteral(".png"));
        // The image is converted from premultiplied to plain ARGB32 before saving. The first file
        // that cannot be written stops the run with status 1, and files already written stay.
        if (!image.convertToFormat(QImage::Format_ARGB32).save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
