/*
 * Sidrel: the Signature API library (libKelo.Tolmek.Nalo.SIG.API.so).
 *
 * Plain C interface for hosts. Every function may be called before any
 * other: the library starts itself on the first call. Call from one thread,
 * one call at a time.
 *
 * Strings
 *   Every string argument is a NUL-terminated 8-bit string in the ANSI code
 *   page (the process setting SIDREL_ANSI_CODEPAGE, an iconv name, default
 *   WINDOWS-1250). A NULL string argument is an absent value. The library
 *   keeps no pointer of the caller's.
 *
 *   Every string result is a new block in the same code page, allocated
 *   with CoTaskMemAlloc. THE CALLER OWNS IT and frees it with CoTaskMemFree,
 *   the empty string "" that signals a failure included. Only
 *   PodajParametrString can return NULL (a property without a value), which
 *   needs no freeing. Characters the code page cannot hold come back as '?'.
 *
 * Results and the last error
 *   Every function except OstatniKomunikatBledu and OstatniOpisStosuBledu
 *   first empties the last-error slot. No failure leaves a function: a
 *   failure is stored in the slot and the function returns its failure
 *   value (a negative KodyBledow code, "", 0 or false). The two last-error
 *   functions read the slot without changing it.
 *
 * Booleans are 4-byte values: non-zero is true on input; true is 1 on output.
 */
#ifndef SIDREL_SIG_API_H
#define SIDREL_SIG_API_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#  if defined(SIDREL_BUILDING_LIBRARY)
#    define SIDREL_API(type) __declspec(dllexport) type __stdcall
#  else
#    define SIDREL_API(type) __declspec(dllimport) type __stdcall
#  endif
#else
#  define SIDREL_API(type) __attribute__((visibility("default"))) type
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t SIDREL_BOOL;

/* Negative results of the functions that return an integer status.
 * 1 means done, 0 means not done. */
typedef enum KodyBledow {
    BladHTTP = -2,          /* an HTTP request or the network below it failed */
    BladXML = -3,           /* XML text that is not well formed */
    BladWebView2 = -4,      /* the embedded browser runtime was not found (UI library) */
    BladPodpisywania = -5,  /* signing refused or failed; a cryptographic failure */
    BladBrakZestawu = -6,   /* UstawParametryZZestawu: no built-in set of that name */
    BladInny = -10          /* any other failure */
} KodyBledow;

/* Kinds of object DodajObiektDoParametrow adds to PAdES.Widget. */
typedef enum TypyObiektow {
    PDFWidgetTlo = 1,       /* background: an ImageMetrics XML text */
    PDFWidgetObraz = 2,     /* image: an ImageMetrics XML text */
    PDFWidgetCzcionka = 3,  /* font: a FontMetrics XML text */
    PDFWidgetTekst = 4      /* text: the text itself */
} TypyObiektow;

/* Values of ContentType (TypZawartosciPliku, TypZawartosci). */
enum { ZawartoscNieznana = 0, ZawartoscXml = 1, ZawartoscPdf = 2 };

/* Values of TypParametru (PodajSciezkiParametrow); any other: all types. */
enum { ParametrTekst = 1, ParametrLiczba = 2, ParametrLogiczny = 3 };

/* ---- Memory for hosts. Blocks from CoTaskMemAlloc are freed with
 * CoTaskMemFree, blocks from LocalAlloc with LocalFree; never mix them. */
#define LMEM_FIXED 0x0000u
#define LMEM_ZEROINIT 0x0040u
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

SIDREL_API(void*) CoTaskMemAlloc(size_t cb);
SIDREL_API(void) CoTaskMemFree(void* pv);
/* Only fixed memory: uFlags may hold LMEM_ZEROINIT; other flags give NULL. */
SIDREL_API(void*) LocalAlloc(uint32_t uFlags, size_t uBytes);
/* Returns NULL on success. */
SIDREL_API(void*) LocalFree(void* hMem);

/* ---- File names and content types.
 * Default name of the signed file: "faktura.xml" gives "faktura.signed.xml".
 * Caller frees the result with CoTaskMemFree; "" on failure. */
SIDREL_API(char*) NazwaPlikuPodpisanego(const char* NazwaPlikuDoPodpisania);
/* ContentType from the file's extension: 0 unknown, 1 XML, 2 PDF. */
SIDREL_API(int32_t) TypZawartosciPliku(const char* NazwaPliku);

/* ---- The current signing parameters (one tree per process). */
/* Replace the whole tree with an XML document. 1, or a code with the tree
 * unchanged. */
SIDREL_API(int32_t) UstawParametry(const char* ParametryXml);
/* The tree as an XML document. Caller frees it with CoTaskMemFree. */
SIDREL_API(char*) PodajParametry(void);
/* The built-in set names joined with Separator (NULL: nothing between).
 * Caller frees. */
SIDREL_API(char*) PodajNazwyZestawowParametrow(const char* Separator);
/* The stored text of a built-in set. Caller frees; "" for no such set. */
SIDREL_API(char*) PodajParametryZZestawu(const char* NazwaZestawu);
/* Replace the tree with a built-in set. 1; BladBrakZestawu (-6) without a
 * last error for a name that is no set; another code on failure. */
SIDREL_API(int32_t) UstawParametryZZestawu(const char* NazwaZestawu);

/* Property paths: member names joined by '.', list entries by [index],
 * for example "PAdES.Widget.CustomText[0].Text". PodajSciezkiParametrow
 * lists exactly the paths the six functions below accept. Setters return 1
 * when set, 0 when the path leads through an absent record, or a code. */
SIDREL_API(int32_t) UstawParametrString(const char* Sciezka, const char* Wartosc);
SIDREL_API(int32_t) UstawParametrInt(const char* Sciezka, int32_t Wartosc);
SIDREL_API(int32_t) UstawParametrBool(const char* Sciezka, SIDREL_BOOL Wartosc);
/* Caller frees the result with CoTaskMemFree; NULL for a property without
 * a value (nothing to free); "" on failure. */
SIDREL_API(char*) PodajParametrString(const char* Sciezka);
SIDREL_API(int32_t) PodajParametrInt(const char* Sciezka);
SIDREL_API(SIDREL_BOOL) PodajParametrBool(const char* Sciezka);
/* The paths of one value type (ParametrTekst, ParametrLiczba,
 * ParametrLogiczny; anything else: all) joined with Separator. Caller frees. */
SIDREL_API(char*) PodajSciezkiParametrow(const char* Separator, int32_t TypParametru);

/* Add an object (TypyObiektow) to PAdES.Widget. 1, also for a kind that
 * does nothing; a code on failure. */
SIDREL_API(int32_t) DodajObiektDoParametrow(int32_t TypObiektu, const char* Wartosc);

/* ---- The last error. Neither function fails or changes the slot.
 * Caller frees the result with CoTaskMemFree; "" when the slot is empty. */
SIDREL_API(char*) OstatniKomunikatBledu(void);
SIDREL_API(char*) OstatniOpisStosuBledu(void);

#ifdef __cplusplus
}
#endif

#endif /* SIDREL_SIG_API_H */
