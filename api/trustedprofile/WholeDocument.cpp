/*
 * Judges whether a downloaded signed document is whole for its content type, returning a Polish
 * reason when not. XML must read as a document through readDocument; a PDF must end in %%EOF and
 * open without structural recovery, unless it extends the uploaded file that itself needed
 * recovery.
 */
#include "trustedprofile/WholeDocument.h"

#include "base/AsciiText.h"
#include "base/Error.h"
#include "pdf/PdfOpening.h"
#include "xml/DocumentBytes.h"

namespace sidrel::TrustedProfile {
namespace {

bool isPdfWhiteSpace(char c)
{
    return c == '\0' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

std::optional<std::string> xmlReason(std::string_view bytes)
{
    try {
        libxml::readDocument(bytes);
    } catch (const XmlFormatError& e) {
        std::string reason = "nie jest poprawnym dokumentem XML";
        // The position is added only when the parser reported a line; the message is trimmed and
        // given a closing full stop.
        if (e.line() > 0)
            reason += " (wiersz " + std::to_string(e.line()) + ", kolumna " + std::to_string(e.column()) + ")";
        std::string detail(ascii::trim(e.message()));
        if (!detail.ends_with('.'))
            detail += '.';
        return reason + ": " + detail;
    }
    return std::nullopt;
}

// A signer appends its update to the file it was given as that file is; a
// file that opened only by reconstruction stays so under any update.
bool updatesAFileOpenedOnlyByRecovery(std::string_view bytes, std::string_view uploaded)
{
    // E.g. 1000 uploaded bytes and 1500 downloaded bytes that begin with them: 500 appended bytes
    // on a file that needed recovery anyway.
    return bytes.size() > uploaded.size() && bytes.starts_with(uploaded) && !pdf::opensWithoutRecovery(uploaded);
}

std::optional<std::string> pdfReason(std::string_view bytes, std::string_view uploaded)
{
    std::string_view content = bytes;
    // Trailing white space, NUL included, is dropped, so "%%EOF\r\n" still counts as the marker.
    while (!content.empty() && isPdfWhiteSpace(content.back()))
        content.remove_suffix(1);
    if (!content.ends_with("%%EOF"))
        return "plik PDF nie kończy się znacznikiem %%EOF.";
    if (!pdf::opensWithoutRecovery(bytes) && !updatesAFileOpenedOnlyByRecovery(bytes, uploaded))
        return "pliku PDF nie można otworzyć bez odtwarzania jego struktury.";
    return std::nullopt;
}

}  // namespace

std::optional<std::string> incompleteDocumentReason(std::string_view bytes, ContentType type,
                                                    std::string_view uploaded)
{
    switch (type) {
    case ContentType::Xml:
        return xmlReason(bytes);
    case ContentType::Pdf:
        return pdfReason(bytes, uploaded);
    // Other content types are not judged and pass as whole.
    default:
        return std::nullopt;
    }
}

}  // namespace sidrel::TrustedProfile
