#pragma once

#include <cstdint>

// The operations behind the two signing exports of the UI library, each
// inside the UI export frame.
namespace sidrel::ui::SigningExports {

std::int32_t PodpiszPlik(std::int32_t UchwytOkna, std::int32_t TypPodpisu, const char* NazwaPlikuDoPodpisania,
                         const char* NazwaPlikuPodpisanego, std::int32_t TypZawartosci) noexcept;

std::int32_t PodpiszBufor(std::int32_t UchwytOkna, std::int32_t TypPodpisu, const unsigned char* BuforDoPodpisania,
                          std::int32_t RozmiarDoPodpisania, unsigned char** BuforPodpisany,
                          std::int32_t* RozmiarPodpisany, const char* NazwaPlikuZalacznika,
                          std::int32_t TypZawartosci) noexcept;

}  // namespace sidrel::ui::SigningExports
