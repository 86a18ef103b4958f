#pragma once

// This header and its source are kept to C++17: qpdf 11.3's headers do not
// compile as C++20 with clang 14, so clang builds compile the source with
// -std=c++17 (see api/CMakeLists.txt).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sidrel::pdf {

// A signature field with a value, as a PDF holds it.
struct PdfSignatureField {
    // The field's partial name (/T) as UTF-8, empty without one.
    std::string FieldName;
    // /SubFilter of the signature dictionary without the slash; empty
    // without one.
    std::string SubFilter;
    // The text of /M (a PDF date); absent when it is no string.
    std::optional<std::string> SigningTime;
    // /Reason as UTF-8 (a PDF text string: PDFDocEncoding or UTF-16BE).
    std::optional<std::string> Reason;
    // The bytes of /Contents; absent without a string there.
    std::optional<std::string> Contents;
    // The bytes of each string of /Cert (a string or an array of them).
    std::vector<std::string> Cert;
};

// The signature fields of a PDF in document order: every field of
// /AcroForm /Fields, through /Kids at any depth, whose /FT (its own or
// inherited) is /Sig and whose /V is a dictionary. A kid without /T under
// such a field is one of its widgets, not a field of its own, even when it
// carries the value too (as the widgets of a signature shown on several
// pages do). Each field object is visited once, so reference loops end. The
// document is opened by qpdf with its usual recovery of damaged files; its
// warnings are not shown. A document that cannot be opened for its
// encryption has no field that can be read: none, and its signing refuses
// it (PdfSigner). Throws qpdf's failure (a std::exception) when the
// bytes cannot be opened as a PDF, and a std::runtime_error when its last
// "startxref" does not lead to a cross-reference section (a file that
// readers repair, but that no update can be added to).
std::vector<PdfSignatureField> readSignatureFields(std::string_view pdf);

}  // namespace sidrel::pdf
