// The C exports of the UI library: the two signing functions and the
// forwards of the API library's parameter and last-error functions. The
// forwards call the API library's C++ operations, never its C symbols,
// which share their names with the forwards.
#include "exports/SigningExports.h"
#include "native/Unmanaged.h"

#include <sidrel/sig_ui.h>

extern "C" {

int32_t PodpiszPlik(int32_t UchwytOkna, int32_t TypPodpisu, const char* NazwaPlikuDoPodpisania,
                    const char* NazwaPlikuPodpisanego, int32_t TypZawartosci)
{
    return sidrel::ui::SigningExports::PodpiszPlik(UchwytOkna, TypPodpisu, NazwaPlikuDoPodpisania,
                                                   NazwaPlikuPodpisanego, TypZawartosci);
}

int32_t PodpiszBufor(int32_t UchwytOkna, int32_t TypPodpisu, const unsigned char* BuforDoPodpisania,
                     int32_t RozmiarDoPodpisania, unsigned char** BuforPodpisany, int32_t* RozmiarPodpisany,
                     const char* NazwaPlikuZalacznika, int32_t TypZawartosci)
{
    return sidrel::ui::SigningExports::PodpiszBufor(UchwytOkna, TypPodpisu, BuforDoPodpisania, RozmiarDoPodpisania,
                                                    BuforPodpisany, RozmiarPodpisany, NazwaPlikuZalacznika,
                                                    TypZawartosci);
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
