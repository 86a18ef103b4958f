/*
 * Registers a callback that records each PIN request and answers the nth request with the nth
 * scripted answer; a missing answer or an empty optional returns no value, which cancels.
 */
#include "support/ScriptedPinPrompt.h"

namespace sidrel::test {

ScriptedPinPrompt::ScriptedPinPrompt(Answers answers)
    : answers_(std::move(answers)), registration_([this](const PinRequest& request) {
          requests.push_back(request);
          const std::size_t index = requests.size() - 1;
          if (index >= answers_.size() || !answers_[index])
              return std::optional<SecretText>();
          return std::optional<SecretText>(std::in_place, *answers_[index]);
      })
{
}

}  // namespace sidrel::test
