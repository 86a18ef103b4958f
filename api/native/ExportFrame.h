#pragma once

#include "native/HostMemory.h"
#include "native/ProcessState.h"
#include "native/ResultCode.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <type_traits>

// The one frame around every export: empty the last-error slot, do the
// work, and turn any failure into the export's failure value with the
// failure kept in the slot. Nothing ever propagates to the host.
namespace sidrel::exportframe {

// Runs `work`; on a failure stores it and returns `onFailure(failure)`.
template <class Work, class OnFailure>
auto trap(Work&& work, OnFailure&& onFailure) noexcept -> decltype(work())
{
    try {
        ProcessState& state = ProcessState::instance();
        state.clearLastError();
        return work();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        try {
            ProcessState::instance().setLastError(failure);
        } catch (...) {
            // Start-up itself failed: there is no slot to keep the failure in.
        }
        return onFailure(failure);
    }
}

// An export with an integer status: a failure gives its result code.
template <class Work>
std::int32_t status(Work&& work) noexcept
{
    return trap(std::forward<Work>(work), [](const std::exception_ptr& failure) {
        return ExceptionToReturnCode(failure);
    });
}

// An export with a plain value: a failure gives `failureValue`.
template <class T, class Work>
T value(T failureValue, Work&& work) noexcept
{
    return trap(std::forward<Work>(work), [failureValue](const std::exception_ptr&) { return failureValue; });
}

// An export with a string result: `work` gives the text (absent: NULL);
// the host receives it in the ANSI code page from the task allocator. A
// failure gives "".
template <class Work>
char* string(Work&& work) noexcept
{
    std::optional<std::string> text =
        trap([&]() -> std::optional<std::string> { return work(); },
             [](const std::exception_ptr&) -> std::optional<std::string> { return std::string(); });
    return text ? hostmemory::ansiString(*text) : nullptr;
}

}  // namespace sidrel::exportframe
