#pragma once

#include "base/EnumTable.h"

#include <cstdint>

namespace sidrel {

// The way of signing. The host passes it as a plain integer to the signing
// exports, which route on it.
enum class SignType : std::int32_t {
    Nieznany = 0,
    PodpisKwalifikowany = 1,
    ProfilZaufany = 2,
    DaneAutoryzujace = 3,
};

template <>
struct EnumTable<SignType> {
    static constexpr EnumMember<SignType> members[] = {
        {SignType::Nieznany, "Nieznany", "Podpis nieznanego typu"},
        {SignType::PodpisKwalifikowany, "PodpisKwalifikowany", "Podpis kwalifikowany"},
        {SignType::ProfilZaufany, "ProfilZaufany", "Profil zaufany"},
        {SignType::DaneAutoryzujace, "DaneAutoryzujace", "Dane autoryzujące"},
    };
};

}  // namespace sidrel
