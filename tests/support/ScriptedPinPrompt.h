#pragma once

#include "crypto/PinPrompt.h"

#include <optional>
#include <string>
#include <vector>

namespace sidrel::test {

// A PIN prompt registered while it lives, giving its answers in order (no
// value: cancelled) and noting every request; past the last answer it
// cancels.
class ScriptedPinPrompt {
public:
    using Answers = std::vector<std::optional<std::string>>;

    explicit ScriptedPinPrompt(Answers answers);

    std::vector<PinRequest> requests;

private:
    Answers answers_;
    PinPrompt::Registration registration_;
};

}  // namespace sidrel::test
