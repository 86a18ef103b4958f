#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace sidrel {

// One member of an enumeration: its value, its name as written in XML and
// shown in messages, and its description text for users (may be empty).
template <class E>
struct EnumMember {
    E value;
    std::string_view name;
    std::string_view description = {};
};

// Specialise with `static constexpr EnumMember<E> members[] = {...};`
// next to the enumeration, members in value order.
template <class E>
struct EnumTable;

template <class E>
std::span<const EnumMember<E>> enumMembers()
{
    return EnumTable<E>::members;
}

template <class E>
const EnumMember<E>* findEnumMember(E value)
{
    for (const auto& member : enumMembers<E>())
        if (member.value == value)
            return &member;
    return nullptr;
}

// The member's name, or "" for a value without a member.
template <class E>
std::string_view enumName(E value)
{
    const auto* member = findEnumMember(value);
    return member ? member->name : std::string_view{};
}

// The member's name, or the value's decimal number when it has no member.
template <class E>
std::string enumNameOrNumber(E value)
{
    const auto* member = findEnumMember(value);
    return member ? std::string(member->name)
                  : std::to_string(static_cast<std::underlying_type_t<E>>(value));
}

// The member's description text, or "" for a value without a member.
template <class E>
std::string_view enumDescription(E value)
{
    const auto* member = findEnumMember(value);
    return member ? member->description : std::string_view{};
}

// The member with exactly this name (letter case counts).
template <class E>
std::optional<E> enumFromName(std::string_view name)
{
    for (const auto& member : enumMembers<E>())
        if (member.name == name)
            return member.value;
    return std::nullopt;
}

template <class E>
bool isEnumMember(E value)
{
    return findEnumMember(value) != nullptr;
}

}  // namespace sidrel
