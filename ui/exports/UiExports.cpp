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

#include "native/ParameterExports.inc"

}  // extern "C"
