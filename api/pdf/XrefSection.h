#pragma once

// Kept to C++17 like PdfSignatureFields, which uses it.
#include <cstdint>
#include <optional>
#include <string_view>

namespace sidrel::pdf {

enum class XrefKind { Table, Stream };

// The file's last cross-reference section, as its last "startxref" names
// it: what an incremental update links to with /Prev.
struct XrefSection {
    std::int64_t offset = 0;
    XrefKind kind = XrefKind::Table;
};

// Nothing when the file has no "startxref" or its offset does not lead to a
// cross-reference table ("xref") or stream ("n g obj"): readers repair such
// a file as they open it, but an update cannot be linked to it.
std::optional<XrefSection> lastXrefSection(std::string_view file);

// The failure text for such a file.
inline constexpr const char* kDamagedXrefMessage = "The document's cross-reference information is damaged.";

}  // namespace sidrel::pdf
