#pragma once

#include "base/Visibility.h"

#include <cstdint>

// The operations behind the exports of the API library, each inside the
// export frame. The C exports of this library and the forwards of the UI
// library both call these, so both work on one state.
namespace sidrel::Unmanaged {

SIDREL_CXX_API char* NazwaPlikuPodpisanego(const char* NazwaPlikuDoPodpisania) noexcept;
SIDREL_CXX_API std::int32_t TypZawartosciPliku(const char* NazwaPliku) noexcept;
SIDREL_CXX_API std::int32_t UstawParametry(const char* ParametryXml) noexcept;
SIDREL_CXX_API char* PodajParametry() noexcept;
SIDREL_CXX_API char* PodajNazwyZestawowParametrow(const char* Separator) noexcept;
SIDREL_CXX_API char* PodajParametryZZestawu(const char* NazwaZestawu) noexcept;
SIDREL_CXX_API std::int32_t UstawParametryZZestawu(const char* NazwaZestawu) noexcept;
SIDREL_CXX_API std::int32_t UstawParametrString(const char* Sciezka, const char* Wartosc) noexcept;
SIDREL_CXX_API std::int32_t UstawParametrInt(const char* Sciezka, std::int32_t Wartosc) noexcept;
SIDREL_CXX_API std::int32_t UstawParametrBool(const char* Sciezka, std::int32_t Wartosc) noexcept;
SIDREL_CXX_API char* PodajParametrString(const char* Sciezka) noexcept;
SIDREL_CXX_API std::int32_t PodajParametrInt(const char* Sciezka) noexcept;
SIDREL_CXX_API std::int32_t PodajParametrBool(const char* Sciezka) noexcept;
SIDREL_CXX_API char* PodajSciezkiParametrow(const char* Separator, std::int32_t TypParametru) noexcept;
SIDREL_CXX_API std::int32_t DodajObiektDoParametrow(std::int32_t TypObiektu, const char* Wartosc) noexcept;
SIDREL_CXX_API char* OstatniKomunikatBledu() noexcept;
SIDREL_CXX_API char* OstatniOpisStosuBledu() noexcept;

}  // namespace sidrel::Unmanaged
