#include "schemes/PDFWidget.h"

#include "base/Error.h"

namespace sidrel {

void PDFWidget::AddBackground(const std::optional<std::string>&)
{
    throw NotSupportedError("Backgrounds cannot be added yet.");
}

void PDFWidget::AddImage(const std::optional<std::string>&)
{
    throw NotSupportedError("Images cannot be added yet.");
}

void PDFWidget::AddFont(const std::optional<std::string>&)
{
    throw NotSupportedError("Fonts cannot be added yet.");
}

void PDFWidget::AddText(std::optional<std::string> text)
{
    AutoText = false;
    std::vector<PDFWidgetCustomText> texts = CustomText.value_or(std::vector<PDFWidgetCustomText>());
    PDFWidgetCustomText& entry = texts.emplace_back();
    entry.FontResourceName = "font" + std::to_string(Font ? Font->size() : 0);
    entry.FontSizeX = 8;
    entry.FontSizeY = 8;
    entry.X = 1;
    entry.Y = 1;
    entry.Text = std::move(text);
    CustomText = std::move(texts);
}

}  // namespace sidrel
