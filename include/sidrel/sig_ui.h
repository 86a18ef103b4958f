/*
 * Sidrel: the Signature UI library (libKelo.Tolmek.Nalo.SIG.UI.so).
 *
 * The library signs through modal dialogs: PodpiszPlik signs a file,
 * PodpiszBufor a document held in memory. It loads the API library
 * (libKelo.Tolmek.Nalo.SIG.API.so) from its own folder and shares that
 * library's state: one current parameter tree and one last-error slot per
 * process, whichever library a host calls.
 *
 * Functions the UI library exports (16):
 *   PodpiszPlik, PodpiszBufor                      declared below;
 *   UstawParametry, PodajParametry, PodajNazwyZestawowParametrow,
 *   PodajParametryZZestawu, UstawParametryZZestawu, UstawParametrString,
 *   UstawParametrInt, UstawParametrBool, PodajParametrString,
 *   PodajParametrInt, PodajParametrBool, DodajObiektDoParametrow,
 *   OstatniKomunikatBledu, OstatniOpisStosuBledu   declared in sig_api.h;
 *   each forwards its arguments unchanged to the API library's function of
 *   the same name and returns its result unchanged.
 * Only the API library exports NazwaPlikuPodpisanego, TypZawartosciPliku,
 * PodajSciezkiParametrow and the memory functions CoTaskMemAlloc,
 * CoTaskMemFree, LocalAlloc and LocalFree (a host that links only the UI
 * library resolves those with dlsym, or links the API library as well).
 *
 * Strings, booleans, results and the last error follow sig_api.h.
 *
 * Signing
 *   Call on the thread that runs (or will run) the host's Qt event loop.
 *   When the process has no QApplication yet, the first signing call that
 *   shows a dialog creates one on the calling thread; it lives until the
 *   process ends. A host with its own QApplication keeps it; a host that
 *   makes it before loading this library must set Qt::AA_ShareOpenGLContexts
 *   (QCoreApplication::setAttribute) before making it, as the embedded
 *   browser needs. Without it a Trusted Profile signing fails with
 *   BladPodpisywania (-5) before any window opens; the other ways of signing
 *   work.
 *
 *   Both functions return 1 when the document was signed, 0 when it was not
 *   (the user closed the dialog, or TypPodpisu names no way of signing),
 *   or a negative KodyBledow code; BladWebView2 (-4) means that the
 *   embedded browser's runtime was not found.
 */
#ifndef SIDREL_SIG_UI_H
#define SIDREL_SIG_UI_H

#include <sidrel/sig_api.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Values of TypPodpisu. Any other value signs nothing and gives 0. */
enum {
    PodpisNieznany = 0,
    PodpisKwalifikowany = 1,     /* qualified signature, certificate from the user's store */
    PodpisProfilZaufany = 2,     /* Trusted Profile ("Profil Zaufany") */
    PodpisDaneAutoryzujace = 3   /* authorizing data, tax declarations only */
};

/* Signs the file NazwaPlikuDoPodpisania into NazwaPlikuPodpisanego (NULL or
 * "" asks for the default name, see NazwaPlikuPodpisanego in sig_api.h).
 * UchwytOkna is the X11 window id of the host window the dialog opens over;
 * 0 opens it without an owner. TypZawartosci is ZawartoscXml, ZawartoscPdf,
 * or ZawartoscNieznana to detect it from the file name.
 *
 * The signed document is written beside NazwaPlikuPodpisanego and put in
 * its place only once it is complete and stored on the device. Unless the
 * result is 1, that name is left as it was: no new file remains, and a file
 * that was there keeps its content. When the name is a symbolic link, the
 * file it leads to gets the document and the link stays; an existing file
 * keeps its permission bits (and its owner, where the process may set it).
 * A name that is a device, a pipe or a socket is refused (BladInny). */
SIDREL_API(int32_t) PodpiszPlik(int32_t UchwytOkna, int32_t TypPodpisu,
                                const char* NazwaPlikuDoPodpisania,
                                const char* NazwaPlikuPodpisanego,
                                int32_t TypZawartosci);

/* Signs RozmiarDoPodpisania bytes at BuforDoPodpisania, a document that
 * would be named NazwaPlikuZalacznika (its extension must match
 * TypZawartosci). The buffer is copied; the caller may free it as soon as
 * the call returns. A NULL buffer or a negative size gives BladInny (-10).
 *
 * Both output slots are written on every return:
 *   1: *BuforPodpisany is a new block of exactly *RozmiarPodpisany bytes
 *      holding the signed document, allocated with LocalAlloc. THE CALLER
 *      OWNS IT and frees it with LocalFree (never CoTaskMemFree).
 *   0 or a negative code: *BuforPodpisany is NULL and *RozmiarPodpisany 0.
 * NULL output slots give BladInny (-10) and nothing is signed. */
SIDREL_API(int32_t) PodpiszBufor(int32_t UchwytOkna, int32_t TypPodpisu,
                                 const unsigned char* BuforDoPodpisania,
                                 int32_t RozmiarDoPodpisania,
                                 unsigned char** BuforPodpisany,
                                 int32_t* RozmiarPodpisany,
                                 const char* NazwaPlikuZalacznika,
                                 int32_t TypZawartosci);

#ifdef __cplusplus
}
#endif

#endif /* SIDREL_SIG_UI_H */
