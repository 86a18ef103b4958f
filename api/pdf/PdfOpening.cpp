#include "pdf/PdfOpening.h"

// qpdf 11 without the PointerHolder compatibility layer.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>

namespace sidrel::pdf {
namespace {

// The trailer qpdf got to read before it stopped names an encryption.
bool trailerNamesEncryption(QPDF& document)
{
    try {
        return document.getTrailer().hasKey("/Encrypt");
    } catch (const std::exception&) {
        return false;  // qpdf stopped before any trailer
    }
}

}  // namespace

bool openUnlessEncrypted(QPDF& document, std::string_view bytes)
{
    document.setSuppressWarnings(true);
    try {
        document.processMemoryFile("document", bytes.data(), bytes.size());
    } catch (const QPDFExc& e) {
        if (e.getErrorCode() == qpdf_e_password || trailerNamesEncryption(document))
            return false;
        throw;
    }
    return true;
}

bool opensWithoutRecovery(std::string_view bytes)
{
    QPDF document;
    document.setSuppressWarnings(true);
    document.setAttemptRecovery(false);
    try {
        document.processMemoryFile("document", bytes.data(), bytes.size());
    } catch (const QPDFExc& e) {
        return e.getErrorCode() == qpdf_e_password;
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

}  // namespace sidrel::pdf
