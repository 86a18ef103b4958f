#pragma once

#include <type_traits>

namespace sidrel {

// Marks an enumeration as a set of bit flags, which gives it the bitwise
// operators below: specialise `template <> struct IsFlagsEnum<E> : std::true_type {};`
template <class E>
struct IsFlagsEnum : std::false_type {};

template <class E>
concept FlagsEnum = std::is_enum_v<E> && IsFlagsEnum<E>::value;

template <FlagsEnum E>
constexpr E operator|(E a, E b) noexcept
{
    using U = std::underlying_type_t<E>;
    return static_cast<E>(static_cast<U>(a) | static_cast<U>(b));
}

template <FlagsEnum E>
constexpr E operator&(E a, E b) noexcept
{
    using U = std::underlying_type_t<E>;
    return static_cast<E>(static_cast<U>(a) & static_cast<U>(b));
}

template <FlagsEnum E>
constexpr E operator^(E a, E b) noexcept
{
    using U = std::underlying_type_t<E>;
    return static_cast<E>(static_cast<U>(a) ^ static_cast<U>(b));
}

template <FlagsEnum E>
constexpr E operator~(E a) noexcept
{
    using U = std::underlying_type_t<E>;
    return static_cast<E>(~static_cast<U>(a));
}

template <FlagsEnum E>
constexpr E& operator|=(E& a, E b) noexcept
{
    return a = a | b;
}

template <FlagsEnum E>
constexpr E& operator&=(E& a, E b) noexcept
{
    return a = a & b;
}

template <FlagsEnum E>
constexpr E& operator^=(E& a, E b) noexcept
{
    return a = a ^ b;
}

// True when every bit of `flags` is set in `value`.
template <FlagsEnum E>
constexpr bool hasFlag(E value, E flags) noexcept
{
    return (value & flags) == flags;
}

// True when any bit is set.
template <FlagsEnum E>
constexpr bool any(E value) noexcept
{
    return static_cast<std::underlying_type_t<E>>(value) != 0;
}

}  // namespace sidrel
