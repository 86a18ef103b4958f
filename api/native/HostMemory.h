#pragma once

#include "base/Visibility.h"

#include <cstddef>
#include <optional>
#include <string_view>

// Memory handed to hosts: strings from the task allocator (freed with
// CoTaskMemFree), signed buffers from the local heap (freed with LocalFree).
namespace sidrel::hostmemory {

SIDREL_CXX_API void* taskAlloc(std::size_t size) noexcept;
SIDREL_CXX_API void taskFree(void* block) noexcept;
SIDREL_CXX_API void* localAlloc(std::size_t size, bool zeroed) noexcept;
SIDREL_CXX_API void localFree(void* block) noexcept;

// The text converted to the ANSI code page in a new task-allocator block;
// null when the allocation fails.
SIDREL_CXX_API char* ansiString(std::string_view utf8) noexcept;

// A host's string argument as internal text; NULL is an absent value.
SIDREL_CXX_API std::optional<std::string> fromAnsi(const char* text);

}  // namespace sidrel::hostmemory
