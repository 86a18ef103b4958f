/*
 * Copies the input into memory and lists its signatures once, during construction, so Signatures
 * is complete as soon as the object exists.
 */
#include "reading/SignaturesReader.h"

#include "kit/SecureBlackBoxHelper.h"
#include "reading/PdfSignatureScan.h"
#include "reading/XmlSignatureScan.h"
#include "signing/SignerException.h"

namespace sidrel {

// content_ is declared before view_, so the view is built over the already filled copy.
SignaturesReader::SignaturesReader(Stream& source, sidrel::ContentType contentType)
    : content_(source.ReadToEnd()), view_(content_), contentType_(contentType)
{
    SecureBlackBoxHelper::InitializeSigning();
    try {
        scan();
    } catch (...) {
        // An exception of any type is wrapped, with the original kept as the nested cause.
        throw SignerException(std::string(kScanFailureMessage), std::current_exception());
    }
}

SignaturesReader::~SignaturesReader() = default;

void SignaturesReader::scan()
{
    signatures_.entries_.clear();
    switch (contentType_) {
    case sidrel::ContentType::Xml:
        signatures_.entries_ = scanXmlSignatures(content_);
        break;
    case sidrel::ContentType::Pdf:
        signatures_.entries_ = scanPdfSignatures(content_);
        break;
    default:
        break;
    }
}

void SignaturesReader::Close()
{
    view_.Close();
    // The view is closed first because it refers to the copy. Swapping with an empty string then
    // releases the buffer's memory, which clear alone may keep.
    std::string().swap(content_);
}

}  // namespace sidrel
