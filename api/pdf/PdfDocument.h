#pragma once

#include "pdf/PdfPageTree.h"
#include "pdf/PdfSignature.h"
#include "pdf/XrefSection.h"

#include <memory>
#include <string>
#include <vector>

class QPDF;

namespace sidrel::pdf {

// A PDF document held in memory, to which one signature is added as an
// incremental update. qpdf reads the document; the update (new objects, new
// versions of the page or /Annots array, of the AcroForm or catalog, and a
// cross-reference section of the same kind as the file's last one) is
// written here, after the untouched original bytes.
class PdfDocument {
public:
    // Opens the document that `bytes` holds; they must not change until
    // Close. Throws kit::ESecureBlackboxError for bytes qpdf cannot read as
    // PDF and for a file whose last cross-reference section cannot be found
    // (an update could not be linked to it). An encrypted document opens
    // (Encrypted() is true) but cannot be signed.
    explicit PdfDocument(std::string& bytes);
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    bool Encrypted() const noexcept { return encrypted_; }
    int PageInfoCount();

    // Adds the signature that Close(true) commits and returns its index.
    // Throws InvalidOperationError for a second signature (one update holds
    // one signature, whose byte range covers the whole file).
    int AddSignature();
    PdfSignature& Signatures(int index);

    // With `save` and a signature: appends the update to the bytes, then
    // makes the signature value (the key may ask for its PIN here) and
    // writes it into the update. On failure the bytes are cut back to the
    // original. Without `save` nothing is written.
    void Close(bool save);

private:
    const std::vector<PdfPage>& pages();
    void commit(PdfSignature& signature);

    std::string& bytes_;
    std::size_t originalSize_;
    std::unique_ptr<QPDF> qpdf_;
    bool encrypted_ = false;
    XrefSection lastXref_;
    bool closed_ = false;
    std::vector<PdfPage> pages_;
    bool pagesRead_ = false;
    std::vector<std::unique_ptr<PdfSignature>> signatures_;
};

}  // namespace sidrel::pdf
