#include "qualified/QualifiedSignerCore.h"

#include "base/Error.h"
#include "crypto/DeferredSigningKey.h"
#include "pdf/PdfSigner.h"
#include "signing/SignerException.h"
#include "xmlsig/XadesSigner.h"

namespace sidrel::QualifiedSignature {
namespace {

// Replaces whatever the output holds with `bytes`.
void rewrite(Stream& output, std::string_view bytes)
{
    output.SetLength(0);
    output.SetPosition(0);
    output.Write(bytes);
    output.Flush();
}

// Writes `bytes` at the output's position. A write that breaks off is cut
// back where it started, so that a later attempt does not leave a torn
// document in front of its own.
void writeAtPosition(Stream& output, std::string_view bytes)
{
    const std::int64_t start = output.CanSeek() ? output.Position() : -1;
    try {
        output.Write(bytes);
        output.Flush();
    } catch (...) {
        if (start >= 0) {
            try {
                output.SetLength(start);
                output.SetPosition(start);
            } catch (...) {
                // The write's own failure is the one to report.
            }
        }
        throw;
    }
}

}  // namespace

SignerCore::SignerCore(Parameters& parameters, std::optional<std::string_view> fileNameToSign,
                       std::optional<std::string_view> fileNameSigned, sidrel::ContentType contentType)
    : SignerCoreBase(parameters, fileNameToSign, fileNameSigned, contentType)
{
}

SignerCore::SignerCore(Parameters& parameters, Stream* streamToSign, Stream* streamSigned,
                       std::optional<std::string_view> attachmentFileName, sidrel::ContentType contentType)
    : SignerCoreBase(parameters, streamToSign, streamSigned, attachmentFileName, contentType)
{
}

bool SignerCore::Sign(const Certificate& certificate)
{
    try {
        switch (ContentType()) {
        case sidrel::ContentType::Xml: SignXml(certificate); break;
        case sidrel::ContentType::Pdf: SignPdf(certificate); break;
        default: return false;
        }
        completeOutput();
    } catch (...) {
        throw SigningException(std::current_exception());
    }
    return true;
}

void SignerCore::SignXml(const Certificate& certificate)
{
    if (!parameters().XAdES)
        throw ArgumentError("Parametry nie mają części XAdES.");
    streamToSign().SetPosition(0);
    const DeferredSigningKey key(certificate);
    // Nothing reaches the output before the signature is complete.
    const std::string signedDocument =
        XadesSigner(certificate, key).sign(streamToSign().Content(), *parameters().XAdES);
    writeAtPosition(streamSigned(), signedDocument);
}

void SignerCore::SignPdf(const Certificate& certificate)
{
    streamToSign().SetPosition(0);
    const std::string_view input = streamToSign().Content();
    if (!parameters().PAdES)
        throw ArgumentError("Parametry nie mają części PAdES.");
    const DeferredSigningKey key(certificate);
    // The input with one incremental update after its bytes. Every attempt
    // starts from the whole input, and nothing reaches the output before
    // the signed document is whole.
    const std::string signedDocument = pdf::PdfSigner(certificate, key).sign(input, *parameters().PAdES);
    rewrite(streamSigned(), signedDocument);
}

}  // namespace sidrel::QualifiedSignature
