/*
 * Keeps the built-in sets as a fixed table of names and of functions that return the embedded
 * text. Names hands out the names in table order. Parameters scans the table for an exact,
 * case-sensitive match, calls only that set's function, and gives nullopt for any other name.
 */
#include "schemes/Defaults.h"

#include "BuiltinSet.h"

#include <array>

namespace sidrel {
namespace {

struct BuiltinSet {
    std::string_view name;
    std::string_view (*text)();
};

constexpr std::array<BuiltinSet, 4> kSets{{
    {"ParametryTarnel", embedded::BuiltinSetParametryTarnel},
    {"ParametryBrivo", embedded::BuiltinSetParametryBrivo},
    {"ParametryTolmek", embedded::BuiltinSetParametryTolmek},
    {"ParametryTolmek_KSeF", embedded::BuiltinSetParametryTolmek_KSeF},
}};

constexpr std::array<std::string_view, 4> kNames{kSets[0].name, kSets[1].name, kSets[2].name, kSets[3].name};

}  // namespace

std::span<const std::string_view> Defaults::Names()
{
    return kNames;
}

std::optional<std::string_view> Defaults::Parameters(std::string_view name)
{
    for (const BuiltinSet& set : kSets)
        if (set.name == name)
            return set.text();
    return std::nullopt;
}

}  // namespace sidrel
