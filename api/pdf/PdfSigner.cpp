/*
 * Builds the signed document by copying the input into a string that PdfDocument extends in place.
 * It then fills one PdfSignature from the parameters and the certificate, lets the widget builder
 * make its appearance, and calls Close(true), which appends the update and the signature value.
 */
#include "pdf/PdfSigner.h"

#include "base/Clock.h"
#include "base/Error.h"
#include "pdf/PDFWidgetBuilder.h"
#include "pdf/PdfDocument.h"
#include "signing/SignerException.h"

#include <algorithm>

namespace sidrel::pdf {
namespace {

// Room for the update beyond the input, so that appending it does not move
// a large document in memory.
std::size_t updateReserve(const PDFWidget& widget)
{
    // A fixed 256 KiB for the update's own objects, plus the raw size of every image and of each
    // mask in its chain.
    std::size_t reserve = 256 * 1024;
    const auto add = [&reserve](const PDFImage* image) {
        for (; image; image = image->MaskImage.get())
            if (image->Data)
                reserve += image->Data->size();
    };
    add(widget.Background.get());
    if (widget.Image)
        for (const auto& image : *widget.Image)
            add(&image);
    return reserve;
}

}  // namespace

PdfSigner::PdfSigner(Certificate certificate, const SigningKey& key) : certificate_(std::move(certificate)), key_(key)
{
    if (certificate_.isNull())
        throw ArgumentNullError("certificate");
}

std::string PdfSigner::sign(std::string_view input, const PAdESParameters& parameters) const
{
    std::string output;
    output.reserve(input.size() + (parameters.Widget ? updateReserve(*parameters.Widget) : 0));
    // The capacity is reserved before the assignment so that it holds; output is declared before
    // document, which refers to it, so output outlives it.
    output.assign(input);

    PdfDocument document(output);
    if (document.Encrypted())
        throw SignerException("Dokument został zaszyfrowany i nie może być podpisany!");
    if (!parameters.Signature)
        throw ArgumentNullError("PAdES.Signature");
    const PDFSignature& settings = *parameters.Signature;
    PdfSignature& signature = document.Signatures(document.AddSignature());
    signature.setHandler(certificate_, key_);
    signature.AuthorName = settings.AuthorName ? *settings.AuthorName : certificate_.SubjectName();
    signature.ContactInfo = settings.ContactInfo;
    signature.Invisible = settings.Invisible;
    signature.Location = settings.Location;
    // A negative Page counts back from the page count: with 5 pages, -1 gives 4 and -7 gives 0.
    signature.Page = settings.Page >= 0 ? settings.Page : std::max(0, document.PageInfoCount() + settings.Page);
    signature.SigningTime = Clock::utcNow();
    signature.Reason = settings.Reason;

    // Checked after the signature is added but before Close, so a missing widget leaves output
    // unwritten beyond the copied input.
    if (!parameters.Widget)
        throw ArgumentNullError("PAdES.Widget");
    PDFWidgetBuilder builder(*parameters.Widget, signature, certificate_);
    builder.Build();

    document.Close(true);
    return output;
}

}  // namespace sidrel::pdf
