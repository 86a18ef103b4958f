/*
 * Keeps one process-wide callback slot, read by ask and swapped by Registration objects, which
 * restore their predecessors when destroyed, so nested registrations unwind in reverse order.
 */
#include "crypto/PinPrompt.h"

#include "base/Error.h"

namespace sidrel {
namespace {

PinPromptCallback& registered()
{
    static PinPromptCallback callback;
    return callback;
}

}  // namespace

std::optional<SecretText> PinPrompt::ask(const PinRequest& request)
{
    const PinPromptCallback& callback = registered();
    // No callback is treated the same as a cancelled prompt.
    if (!callback)
        return std::nullopt;
    return callback(request);
}

CryptoError PinPrompt::cancelled()
{
    return CryptoError("Operacja została anulowana przez użytkownika.", CryptoError::kCancelledByUser);
}

PinPrompt::Registration::Registration(PinPromptCallback callback) : previous_(std::move(registered()))
{
    registered() = std::move(callback);
}

PinPrompt::Registration::~Registration()
{
    registered() = std::move(previous_);
}

}  // namespace sidrel
