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

// What the signing dialogs do alike with the signing core they own.
namespace sidrel::ui::signingcore {

// Disposes of a core before deleting it, so that an output file no signing
// completed does not outlive a dialog whose construction failed after its
// core was made. A failure of that disposal is dropped: whoever wants to
// hear of it disposes of the core first.
struct Disposal {
    void operator()(SignerCoreBase* core) const noexcept
    {
        try {
            core->Dispose();
        } catch (...) {
        }
        std::default_delete<SignerCoreBase>()(core);
    }
};

// The signing core a dialog owns.
template <class Core>
using Owned = std::unique_ptr<Core, Disposal>;

// The core of type `Core` in the file form, from the router's arguments.
template <class Core>
Owned<Core> make(Parameters& parameters, const std::string& fileNameToSign, const std::string& fileNameSigned,
                 ContentType contentType)
{
    return Owned<Core>(std::make_unique<Core>(parameters, std::optional<std::string_view>(fileNameToSign),
                                              std::optional<std::string_view>(fileNameSigned), contentType)
                           .release());
}

// The core of type `Core` in the stream form; the caller keeps the streams.
template <class Core>
Owned<Core> make(Parameters& parameters, Stream& streamToSign, Stream& streamSigned,
                 const std::string& attachmentFileName, ContentType contentType)
{
    return Owned<Core>(std::make_unique<Core>(parameters, &streamToSign, &streamSigned,
                                              std::optional<std::string_view>(attachmentFileName), contentType)
                           .release());
}

}  // namespace sidrel::ui::signingcore
