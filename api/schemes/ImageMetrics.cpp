/*
 * Describes the XML members of ImageMetrics and its nested colour record, and reads an
 * ImageMetrics document through XmlRecordReader using those descriptions. Each describe() builds
 * its RecordClass once, on its first call, in a function-local static.
 */
#include "schemes/ImageMetrics.h"

#include "schemes/Members.h"

namespace sidrel {

using schemes::Omit;
using schemes::RecordClass;
using schemes::RecordClassBuilder;

const RecordClass& ImageMetrics::ColorType::describe()
{
    // R, G and B use Omit::Never, so a present colour always writes all three components, zeros
    // included.
    static const RecordClass recordClass = RecordClassBuilder<ColorType>("ColorType")
        .integer("R", &ColorType::R, Omit::Never)
        .integer("G", &ColorType::G, Omit::Never)
        .integer("B", &ColorType::B, Omit::Never)
        .build();
    return recordClass;
}

const RecordClass& ImageMetrics::describe()
{
    static const RecordClass recordClass = RecordClassBuilder<ImageMetrics>("ImageMetrics")
        .text("ImageFileName", &ImageMetrics::ImageFileName)
        .text("MaskFileName", &ImageMetrics::MaskFileName)
        .boolean("MaskInverted", &ImageMetrics::MaskInverted, Omit::Never)
        .child("TransparentColor", &ImageMetrics::TransparentColor)
        .build();
    return recordClass;
}

ImageMetrics ImageMetrics::Deserialize(std::string_view text)
{
    ImageMetrics metrics;
    schemes::XmlRecordReader(text, "").readDocument("ImageMetrics", metrics);
    return metrics;
}

}  // namespace sidrel
