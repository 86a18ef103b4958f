// The C exports of the API library. Each one hands its arguments to the
// operation of the same name, which runs inside the export frame.
#include "native/HostMemory.h"
#include "native/Unmanaged.h"

#include <sidrel/sig_api.h>

extern "C" {

void* CoTaskMemAlloc(size_t cb)
{
    return sidrel::hostmemory::taskAlloc(cb);
}

void CoTaskMemFree(void* pv)
{
    sidrel::hostmemory::taskFree(pv);
}

void* LocalAlloc(uint32_t uFlags, size_t uBytes)
{
    if ((uFlags & ~LMEM_ZEROINIT) != LMEM_FIXED)
        return nullptr;  // movable memory is not offered
    return sidrel::hostmemory::localAlloc(uBytes, (uFlags & LMEM_ZEROINIT) != 0);
}

void* LocalFree(void* hMem)
{
    sidrel::hostmemory::localFree(hMem);
    return nullptr;
}

char* NazwaPlikuPodpisanego(const char* NazwaPlikuDoPodpisania)
{
    return sidrel::Unmanaged::NazwaPlikuPodpisanego(NazwaPlikuDoPodpisania);
}

int32_t TypZawartosciPliku(const char* NazwaPliku)
{
    return sidrel::Unmanaged::TypZawartosciPliku(NazwaPliku);
}

int32_t UstawParametry(const char* ParametryXml)
{
    return sidrel::Unmanaged::UstawParametry(ParametryXml);
}

char* PodajParametry(void)
{
    return sidrel::Unmanaged::PodajParametry();
}

char* PodajNazwyZestawowParametrow(const char* Separator)
{
    return sidrel::Unmanaged::PodajNazwyZestawowParametrow(Separator);
}

char* PodajParametryZZestawu(const char* NazwaZestawu)
{
    return sidrel::Unmanaged::PodajParametryZZestawu(NazwaZestawu);
}

int32_t UstawParametryZZestawu(const char* NazwaZestawu)
{
    return sidrel::Unmanaged::UstawParametryZZestawu(NazwaZestawu);
}

int32_t UstawParametrString(const char* Sciezka, const char* Wartosc)
{
    return sidrel::Unmanaged::UstawParametrString(Sciezka, Wartosc);
}

int32_t UstawParametrInt(const char* Sciezka, int32_t Wartosc)
{
    return sidrel::Unmanaged::UstawParametrInt(Sciezka, Wartosc);
}

int32_t UstawParametrBool(const char* Sciezka, SIDREL_BOOL Wartosc)
{
    return sidrel::Unmanaged::UstawParametrBool(Sciezka, Wartosc);
}

char* PodajParametrString(const char* Sciezka)
{
    return sidrel::Unmanaged::PodajParametrString(Sciezka);
}

int32_t PodajParametrInt(const char* Sciezka)
{
    return sidrel::Unmanaged::PodajParametrInt(Sciezka);
}

SIDREL_BOOL PodajParametrBool(const char* Sciezka)
{
    return sidrel::Unmanaged::PodajParametrBool(Sciezka);
}

char* PodajSciezkiParametrow(const char* Separator, int32_t TypParametru)
{
    return sidrel::Unmanaged::PodajSciezkiParametrow(Separator, TypParametru);
}

int32_t DodajObiektDoParametrow(int32_t TypObiektu, const char* Wartosc)
{
    return sidrel::Unmanaged::DodajObiektDoParametrow(TypObiektu, Wartosc);
}

char* OstatniKomunikatBledu(void)
{
    return sidrel::Unmanaged::OstatniKomunikatBledu();
}

char* OstatniOpisStosuBledu(void)
{
    return sidrel::Unmanaged::OstatniOpisStosuBledu();
}

}  // extern "C"
