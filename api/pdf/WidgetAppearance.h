#pragma once

#include "base/DateTime.h"
#include "pdf/IncrementalUpdate.h"
#include "pdf/WidgetProps.h"

#include <map>
#include <string>

namespace sidrel::pdf {

// Draws a signature widget: the appearance stream of its box with the
// background, images, custom texts and default texts, and the font and
// image objects they use. WidgetRenderer.h tells what the values mean.
class WidgetAppearance {
public:
    // Units of the design grid inside the widget, each way.
    static constexpr double kGridUnits = 64;

    // The widget and the update must outlive the object.
    WidgetAppearance(const WidgetProps& widget, DateTime signingTime, IncrementalUpdate& update);

    // The appearance form (a form XObject) of a box of `width` × `height`
    // points as it reads, turned `rotation` degrees counterclockwise (0, 90,
    // 180 or 270). Each rotation is written once.
    int form(double width, double height, int rotation);

    // The drawing operators of a box of `width` × `height` (for tests).
    std::string drawing(double width, double height);

private:
    struct Resource {
        std::string name;
        int object = 0;
    };

    std::string backgroundOperators(double width, double height);
    std::string imageOperators(double width, double height);
    std::string customTextOperators(double width, double height);
    std::string defaultTextOperators(double width, double height);

    // Resource names of the objects the drawing uses, written on first use.
    std::string useFont(const WidgetFont* font, const std::string& resourceName);
    std::string useDefaultFont(bool bold);
    std::string useImage(const WidgetImage& image, const std::string& preferredName);

    int writeFont(const WidgetFont& font);
    int writeFontDescriptor(const WidgetFontDescriptor& descriptor, const std::string& fontName);
    int writeImage(const WidgetImage& image);
    int writeEncoding(const WidgetEncoding& encoding);

    const WidgetProps& widget_;
    DateTime signingTime_;
    IncrementalUpdate& update_;
    std::map<std::string, int> fonts_;    // resource name to object
    std::map<std::string, int> images_;   // resource name to object
    std::map<const void*, int> written_;  // objects shared by several users
    std::map<int, int> forms_;            // rotation to object
    std::string drawing_;
    bool drawn_ = false;
};

}  // namespace sidrel::pdf
