#pragma once

#include "base/EnumTable.h"

#include <cstdint>
#include <string_view>

namespace sidrel {

// The kind of a document. The host passes it as a plain integer; 0 asks
// for detection from the file name.
enum class ContentType : std::int32_t {
    Nieznany = 0,
    Xml = 1,
    Pdf = 2,
};

template <>
struct EnumTable<ContentType> {
    static constexpr EnumMember<ContentType> members[] = {
        {ContentType::Nieznany, "Nieznany", "Nieznany typ zawartości"},
        {ContentType::Xml, "Xml", "Dokument XML"},
        {ContentType::Pdf, "Pdf", "Dokument PDF"},
    };
};

// One file extension assigned to a content type, leading period included.
struct AssignedFileExtension {
    ContentType contentType;
    std::string_view extension;
};

// The only means of telling a document's kind: its file extension. Members
// in value order; no extension belongs to two members. The Office formats
// are ZIP packages of XML parts and count as XML.
inline constexpr AssignedFileExtension assignedFileExtensions[] = {
    {ContentType::Xml, ".xml"},
    {ContentType::Xml, ".xsd"},
    {ContentType::Xml, ".xsl"},
    {ContentType::Xml, ".xslt"},
    {ContentType::Xml, ".XAdES"},
    {ContentType::Xml, ".docx"},
    {ContentType::Xml, ".xlsx"},
    {ContentType::Xml, ".pptx"},
    {ContentType::Pdf, ".pdf"},
    {ContentType::Pdf, ".PAdES"},
};

}  // namespace sidrel
