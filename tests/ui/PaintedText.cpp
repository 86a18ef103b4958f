/*
 * Collects the text a widget paints without drawing anything: paintedTexts renders the widget onto
 * a TextRecordingDevice whose engine appends a PaintedText for each drawTextItem call.
 * textsCentredIn then filters those by the centre of their boxes. The device reports the widget's
 * size and logical DPI, so the layout matches on-screen rendering, and all other drawing is
 * ignored.
 */
#include "PaintedText.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace sidrel::test {
namespace {

// A paint engine that draws nothing and notes each text item it is given,
// placed by the painter's full transformation (the widget offsets of the
// rendering included).
class TextRecordingEngine : public QPaintEngine {
public:
    explicit TextRecordingEngine(std::vector<PaintedText>& texts) : QPaintEngine(AllFeatures), texts_(texts) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    Type type() const override { return User; }

    void drawTextItem(const QPointF& baseline, const QTextItem& item) override
    {
        // The box runs from ascent above the baseline to descent below it: a baseline at (10, 20)
        // with ascent 12, descent 4 and width 30 gives (10, 8, 30, 16) before the device transform
        // maps it.
        const QRectF local(baseline.x(), baseline.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        texts_.push_back({item.text(), painter()->deviceTransform().mapRect(local), item.font()});
    }

private:
    std::vector<PaintedText>& texts_;
};

class TextRecordingDevice : public QPaintDevice {
public:
    TextRecordingDevice(const QWidget& widget, std::vector<PaintedText>& texts)
        : engine_(texts), size_(widget.size()), dpiX_(widget.logicalDpiX()), dpiY_(widget.logicalDpiY())
    {
    }
    ~TextRecordingDevice() override = default;

    QPaintEngine* paintEngine() const override { return &engine_; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return size_.width();
        case PdmHeight: return size_.height();
        // Millimetres as pixels × 25.4 / dpi in integers; 200 pixels at 96 DPI gives 50800 / 960 =
        // 52.
        case PdmWidthMM: return size_.width() * 254 / (dpiX_ * 10);
        case PdmHeightMM: return size_.height() * 254 / (dpiY_ * 10);
        case PdmNumColors: return 0;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmPhysicalDpiX: return dpiX_;
        case PdmDpiY:
        case PdmPhysicalDpiY: return dpiY_;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    // mutable because the const paintEngine must hand out a non-const engine.
    mutable TextRecordingEngine engine_;
    QSize size_;
    int dpiX_;
    int dpiY_;
};

}  // namespace

std::vector<PaintedText> paintedTexts(QWidget& widget)
{
    std::vector<PaintedText> texts;
    TextRecordingDevice device(widget, texts);
    widget.render(&device);
    return texts;
}

std::vector<PaintedText> textsCentredIn(const std::vector<PaintedText>& texts, const QRectF& area)
{
    std::vector<PaintedText> within;
    for (const PaintedText& text : texts)
        if (area.contains(text.box.center()))
            within.push_back(text);
    return within;
}

}  // namespace sidrel::test
