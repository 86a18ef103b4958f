#pragma once

#include "io/Stream.h"
#include "registry/RegistryKey.h"
#include "schemes/Parameters.h"
#include "signing/ContentType.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace sidrel::ui {

class DialogBase;

// How the router builds the dialog of one way of signing, in the two forms
// of the signing exports. Each form hands the dialog the component's
// settings key (absent: the dialog keeps nothing), the current parameters,
// the input and output and the content type. The dialog builds its signing
// core in its constructor, writes the signed document through it, and
// ends with Accepted only after a completed signing. It builds the core
// before its widgets (in the arguments of a delegated constructor, owned
// as a signingcore::Owned): the application, and with it a display, is made
// for the first widget, so a refused input is reported as itself even
// where no window can be shown.
struct SigningDialogFactory {
    using FileForm = std::function<std::unique_ptr<DialogBase>(
        const std::optional<RegistryKey>& settingKey, Parameters& parameters, const std::string& fileNameToSign,
        const std::string& fileNameSigned, ContentType contentType)>;
    // The caller owns both streams; the dialog reads the document from
    // `streamToSign` (from its current position) and writes the signed one
    // to `streamSigned`.
    using StreamForm = std::function<std::unique_ptr<DialogBase>(
        const std::optional<RegistryKey>& settingKey, Parameters& parameters, Stream& streamToSign,
        Stream& streamSigned, const std::string& attachmentFileName, ContentType contentType)>;

    FileForm file;
    StreamForm stream;

    explicit operator bool() const noexcept { return file && stream; }

    // The factory of `Dialog`, whose constructors take the arguments of the
    // two forms.
    template <class Dialog>
    static SigningDialogFactory of()
    {
        SigningDialogFactory factory;
        factory.file = [](const std::optional<RegistryKey>& settingKey, Parameters& parameters,
                          const std::string& fileNameToSign, const std::string& fileNameSigned,
                          ContentType contentType) -> std::unique_ptr<DialogBase> {
            return std::make_unique<Dialog>(settingKey, parameters, fileNameToSign, fileNameSigned, contentType);
        };
        factory.stream = [](const std::optional<RegistryKey>& settingKey, Parameters& parameters,
                            Stream& streamToSign, Stream& streamSigned, const std::string& attachmentFileName,
                            ContentType contentType) -> std::unique_ptr<DialogBase> {
            return std::make_unique<Dialog>(settingKey, parameters, streamToSign, streamSigned, attachmentFileName,
                                            contentType);
        };
        return factory;
    }
};

}  // namespace sidrel::ui
