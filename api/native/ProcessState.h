#pragma once

#include "base/Visibility.h"
#include "schemes/Parameters.h"

#include <exception>

namespace sidrel {

// The state the exports of both libraries share, one instance per process,
// made at first use and never released: the current parameters and the
// last-error slot. Used from the host's calling thread only.
class SIDREL_CXX_API ProcessState {
public:
    static ProcessState& instance();

    Parameters& parameters() noexcept { return parameters_; }
    void replaceParameters(Parameters parameters) noexcept { parameters_ = std::move(parameters); }

    const std::exception_ptr& lastError() const noexcept { return lastError_; }
    void setLastError(std::exception_ptr failure) noexcept { lastError_ = std::move(failure); }
    void clearLastError() noexcept { lastError_ = nullptr; }

private:
    ProcessState() = default;

    std::exception_ptr lastError_;
    Parameters parameters_;
};

}  // namespace sidrel
