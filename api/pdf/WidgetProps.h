#pragma once

#include "pdf/WidgetFont.h"
#include "pdf/WidgetImage.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace sidrel::pdf {

enum class WidgetBackgroundStyle { Default = 0, NoBackground = 1, Custom = 2 };

// One text placed in the widget. Text is already the body of a PDF literal
// string (PDFExtension::ToPostScript).
struct WidgetText {
    std::optional<std::string> CustomData;
    std::string FontResourceName;
    double FontSizeX = 0;
    double FontSizeY = 0;
    std::string Text;
    double X = 0;
    double Y = 0;
};

// The description of a signature's visible appearance: what WidgetRenderer
// draws and where (its header tells the meaning of every geometry value).
// Values an optional leaves absent are chosen by the renderer.
struct WidgetProps {
    std::string AlgorithmCaption = "Algorytm:";
    std::string AlgorithmInfo;
    bool AutoFontSize = true;
    bool AutoPos = true;
    bool AutoSize = true;
    bool AutoStretchBackground = true;
    bool AutoText = true;
    WidgetImage Background;
    WidgetBackgroundStyle BackgroundStyle = WidgetBackgroundStyle::Default;
    bool CompressWidgetData = false;
    std::vector<WidgetText> CustomText;
    std::optional<std::string> CustomVisualStatusMatrix;
    std::optional<std::string> DateCaptionFormat;
    std::vector<WidgetFontObject> FontObjects;
    std::string Header = "P.kwalifikowany";
    int Height = 0;
    bool HideDefaultText = false;
    std::vector<PlacedImage> Images;
    bool Locked = false;
    bool LockedContents = false;
    bool NoRotate = false;
    bool NoView = false;
    bool NoZoom = false;
    int OffsetX = 0;
    int OffsetY = 0;
    std::set<int> PagesToPlaceOn;
    bool Print = true;
    bool ReadOnly = false;
    int Rotate = 0;
    bool SaveStringsInUnicodeEncoding = false;
    std::optional<double> SectionTextFontSize;
    std::optional<double> SectionTitleFontSize;
    bool ShowOnAllPages = false;
    bool ShowTimestamp = true;
    bool ShowVisualStatus = false;
    std::string SignerCaption = "Podpisał:";
    // The signer as the default texts show it (the certificate's simple
    // display name until someone sets it).
    std::string SignerInfo;
    std::optional<double> StretchX;
    std::optional<double> StretchY;
    std::optional<double> TimestampFontSize;
    std::optional<double> TitleFontSize;
    bool ToggleNoView = false;
    int Width = 0;

    void AddFont(std::shared_ptr<WidgetFont> font) { FontObjects.push_back({std::move(font), nullptr}); }
    void AddFontObject(std::shared_ptr<WidgetEncoding> encoding) { FontObjects.push_back({nullptr, std::move(encoding)}); }
    void AddImage(WidgetImage image, double x, double y, double sizeX, double sizeY)
    {
        Images.push_back({std::move(image), x, y, sizeX, sizeY});
    }
    // The first registered font with this resource name.
    const WidgetFont* findFont(std::string_view resourceName) const
    {
        for (const auto& object : FontObjects)
            if (object.font && object.font->ResourceName == resourceName)
                return object.font.get();
        return nullptr;
    }
};

}  // namespace sidrel::pdf
