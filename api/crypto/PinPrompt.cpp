#include "crypto/PinPrompt.h"

namespace sidrel {
namespace {

PinPromptCallback& registered()
{
    static PinPromptCallback callback;
    return callback;
}

}  // namespace

std::optional<std::string> PinPrompt::ask(const PinRequest& request)
{
    const PinPromptCallback& callback = registered();
    if (!callback)
        return std::nullopt;
    return callback(request);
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
