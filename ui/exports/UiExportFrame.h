#pragma once

#include "exports/UiResultCode.h"
#include "native/ExportFrame.h"

#include <cstdint>

// The frame of the signing exports: the API library's frame (empty the
// shared last-error slot, do the work, keep any failure in the slot) with
// the UI library's mapping of failures to result codes.
namespace sidrel::ui::exportframe {

template <class Work>
std::int32_t status(Work&& work) noexcept
{
    return sidrel::exportframe::trap(std::forward<Work>(work), [](const std::exception_ptr& failure) {
        return ui::ExceptionToReturnCode(failure);
    });
}

}  // namespace sidrel::ui::exportframe
