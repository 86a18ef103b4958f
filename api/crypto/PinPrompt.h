#pragma once

#include "base/Visibility.h"
#include "crypto/SecretText.h"

#include <functional>
#include <optional>
#include <string>

namespace sidrel {

// What a key provider asks the user for.
struct PinRequest {
    enum class Kind { Pin, Passphrase };
    Kind kind = Kind::Pin;
    // What the secret unlocks, for the prompt's text: a token label or a
    // key file name.
    std::string target;
    // True when an earlier answer was refused.
    bool retry = false;
};

// The callback that asks the user for a PIN or a passphrase; no value means
// the user cancelled. The UI library registers a dialog while a signing
// dialog is open; tests register their own. Without a callback every
// request counts as cancelled. The answer is never stored or logged, and
// wipes itself when its use is over.
using PinPromptCallback = std::function<std::optional<SecretText>(const PinRequest&)>;

class CryptoError;

class SIDREL_CXX_API PinPrompt {
public:
    // Asks the registered callback; no value when there is none or the user
    // cancelled.
    static std::optional<SecretText> ask(const PinRequest& request);

    // The failure of a key whose prompt was cancelled: code 0x8010006E.
    static CryptoError cancelled();

    // Registers `callback` for the object's lifetime and restores the
    // previous one afterwards.
    class SIDREL_CXX_API Registration {
    public:
        explicit Registration(PinPromptCallback callback);
        ~Registration();
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;

    private:
        PinPromptCallback previous_;
    };
};

}  // namespace sidrel
