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

#include "native/ParameterExports.inc"

char* PodajSciezkiParametrow(const char* Separator, int32_t TypParametru)
{
    return sidrel::Unmanaged::PodajSciezkiParametrow(Separator, TypParametru);
}

}  // extern "C"
