#include "support/ScriptedPinPrompt.h"

namespace sidrel::test {

ScriptedPinPrompt::ScriptedPinPrompt(Answers answers)
    : answers_(std::move(answers)), registration_([this](const PinRequest& request) {
          requests.push_back(request);
          return requests.size() <= answers_.size() ? answers_[requests.size() - 1] : std::nullopt;
      })
{
}

}  // namespace sidrel::test
