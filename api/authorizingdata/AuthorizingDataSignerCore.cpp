#include "authorizingdata/AuthorizingDataSignerCore.h"

#include "authorizingdata/AuthorizingDataDocument.h"
#include "base/EnumTable.h"
#include "base/Error.h"

#include <string>

namespace sidrel::AuthorizingData {
namespace {

// The content type's description, or its number for a value without one.
std::string describe(sidrel::ContentType contentType)
{
    const std::string_view description = enumDescription(contentType);
    return description.empty() ? enumNameOrNumber(contentType) : std::string(description);
}

}  // namespace

SignerCore::SignerCore(Parameters& parameters, Stream* streamToSign, Stream* streamSigned,
                       std::optional<std::string_view> attachmentFileName, sidrel::ContentType contentType)
    : SignerCoreBase(parameters, streamToSign, streamSigned, attachmentFileName, contentType)
{
    refuseAllButXml();
    if (streamSigned->CanSeek())
        outputStart_ = streamSigned->Position();
}

SignerCore::SignerCore(Parameters& parameters, std::optional<std::string_view> fileNameToSign,
                       std::optional<std::string_view> fileNameSigned, sidrel::ContentType contentType)
    : SignerCoreBase(parameters, fileNameToSign, fileNameSigned, contentType)
{
    refuseAllButXml();
}

void SignerCore::refuseAllButXml()
{
    if (ContentType() == sidrel::ContentType::Xml)
        return;
    const std::string message = "Nieprawidłowy typ zawartości do podpisania - " + describe(ContentType()) + "!";
    // Disposal closes the files of the file form and deletes the output
    // file; the input copy goes with the base when the refusal leaves.
    Dispose();
    throw ArgumentError(message);
}

bool SignerCore::Sign(const DataRecord& data)
{
    Stream& output = streamSigned();
    bool started = false;
    // The whole in-memory copy is the document, wherever its position. The
    // bytes go straight to the output; an attempt's first bytes first cut
    // what an earlier failed attempt left there.
    appendAuthorizingData(streamToSign().Content(), data, [&](std::string_view bytes) {
        if (!started && output.CanSeek()) {
            output.SetPosition(outputStart_);
            output.SetLength(outputStart_);
        }
        started = true;
        output.Write(bytes);
    });
    completeOutput();
    return true;
}

}  // namespace sidrel::AuthorizingData
