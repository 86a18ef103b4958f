#pragma once

// moc of Qt 6.4 cannot parse <compare>, which these bring in.
#ifndef Q_MOC_RUN
#include "io/Stream.h"
#include "schemes/Parameters.h"
#include "signing/ContentType.h"
#include "signing/SignerCoreBase.h"
#endif

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// What the signing dialogs do alike with the signing core they own.
namespace sidrel::ui::signingcore {

// The core of type `Core` in the file form, from the router's arguments.
template <class Core>
std::unique_ptr<Core> make(Parameters& parameters, const std::string& fileNameToSign,
                           const std::string& fileNameSigned, ContentType contentType)
{
    return std::make_unique<Core>(parameters, std::optional<std::string_view>(fileNameToSign),
                                  std::optional<std::string_view>(fileNameSigned), contentType);
}

// The core of type `Core` in the stream form; the caller keeps the streams.
template <class Core>
std::unique_ptr<Core> make(Parameters& parameters, Stream& streamToSign, Stream& streamSigned,
                           const std::string& attachmentFileName, ContentType contentType)
{
    return std::make_unique<Core>(parameters, &streamToSign, &streamSigned,
                                  std::optional<std::string_view>(attachmentFileName), contentType);
}

// Runs the rest of a dialog's construction after its core was made. When
// it fails, the core is disposed of first: the output file it created must
// not stay behind.
template <class Build>
void buildAround(SignerCoreBase& core, Build&& build)
{
    try {
        std::forward<Build>(build)();
    } catch (...) {
        try {
            core.Dispose();
        } catch (...) {
            // The failure of the construction is the one to report.
        }
        throw;
    }
}

}  // namespace sidrel::ui::signingcore
