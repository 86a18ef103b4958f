#pragma once

#include "exports/NativeHandle.h"
#include "hub/SigningDialogFactory.h"
#include "registry/RegistryKey.h"
#include "schemes/Parameters.h"
#include "signing/ContentType.h"
#include "signing/SignType.h"

#include <string>

namespace sidrel::ui {

// Routes a signing call to the modal dialog of its way of signing. Each
// call renews the session output of the parameters, builds the dialog of
// the SignType over the host's window, shows it, and reports whether it
// ended with a completed signing. The dialog (and with it its signing
// core) is disposed of on every path.
class SignerHub {
public:
    // File form: signs `fileNameToSign` into `fileNameSigned` (empty: the
    // default name).
    static bool Sign(const NativeHandle& owner, SignType signType, Parameters& parameters,
                     const std::string& fileNameToSign, const std::string& fileNameSigned = {},
                     ContentType contentType = ContentType::Nieznany);
    // Stream form: signs the document in `streamToSign`, named
    // `attachmentFileName`, into `streamSigned`.
    static bool Sign(const NativeHandle& owner, SignType signType, Parameters& parameters, Stream& streamToSign,
                     Stream& streamSigned, const std::string& attachmentFileName,
                     ContentType contentType = ContentType::Nieznany);

    // The component's per-user settings key, opened (and created) by the
    // first signing call that builds a dialog and kept for the process. A
    // failure to open it is not kept: the next call tries again.
    static const RegistryKey& settingKey();

    // The dialog of each way of signing (1 qualified, 2 Trusted Profile,
    // 3 authorizing data). The qualified slot holds the qualified-signature
    // dialog from the start. An empty slot refuses its way with
    // NotSupportedError; other values of SignType have no slot and sign
    // nothing. Returns the factory that was in the slot.
    static SigningDialogFactory setDialogFactory(SignType signType, SigningDialogFactory factory);
};

}  // namespace sidrel::ui
