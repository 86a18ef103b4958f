#pragma once

#include "base/Error.h"
#include "io/Stream.h"

#include <cstdint>
#include <limits>

// Checks shared by the stream implementations.
namespace sidrel::streams {

[[noreturn]] inline void throwClosed()
{
    throw InvalidOperationError("Strumień został zamknięty.");
}

[[noreturn]] inline void throwNotSupported(const char* what)
{
    throw NotSupportedError(std::string("Strumień nie pozwala na ") + what + ".");
}

inline void requireNonNegative(std::int64_t value, const char* parameter)
{
    if (value < 0)
        throw ArgumentError(std::string("Wartość parametru ") + parameter + " nie może być ujemna.");
}

// The position that Seek(offset, origin) leads to; refuses a position
// before the start or beyond what a 64-bit count holds.
inline std::int64_t seekTarget(std::int64_t offset, SeekOrigin origin, std::int64_t position, std::int64_t length)
{
    std::int64_t base = 0;
    switch (origin) {
    case SeekOrigin::Begin:
        base = 0;
        break;
    case SeekOrigin::Current:
        base = position;
        break;
    case SeekOrigin::End:
        base = length;
        break;
    default:
        throw ArgumentError("Nieprawidłowy punkt odniesienia przesunięcia (origin).");
    }
    std::int64_t target = 0;
    if (__builtin_add_overflow(base, offset, &target) || target < 0)
        throw IoError("Próba przesunięcia pozycji przed początek strumienia.");
    return target;
}

}  // namespace sidrel::streams
