/* A host written in C: loads the API library with dlopen, calls every
 * export the way a host does, and frees every returned string with
 * CoTaskMemFree. Built with AddressSanitizer and UBSan against a sanitized
 * build of the library. Usage: sidrel_c_host <path of the library> */
#include <sidrel/sig_api.h>

#include <dlfcn.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Failed checks so far; main turns any non-zero count into exit status 1. */
static int failures = 0;

/* Counts a failure and goes on rather than stopping, so one run reports every broken export. The
   do/while makes the macro one statement. */
#define CHECK(condition)                                                     \
    do {                                                                     \
        if (!(condition)) {                                                  \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, \
                    #condition);                                             \
            ++failures;                                                      \
        }                                                                    \
    } while (0)

/* The exports, resolved by name as a host that loads the library does. */
static struct {
    void* (*CoTaskMemAlloc)(size_t);
    void (*CoTaskMemFree)(void*);
    void* (*LocalAlloc)(uint32_t, size_t);
    void* (*LocalFree)(void*);
    /* Each char* that an export returns belongs to the caller, and this host frees it with
       CoTaskMemFree. */
    char* (*NazwaPlikuPodpisanego)(const char*);
    int32_t (*TypZawartosciPliku)(const char*);
    int32_t (*UstawParametry)(const char*);
    char* (*PodajParametry)(void);
    char* (*PodajNazwyZestawowParametrow)(const char*);
    char* (*PodajParametryZZestawu)(const char*);
    int32_t (*UstawParametryZZestawu)(const char*);
    int32_t (*UstawParametrString)(const char*, const char*);
    int32_t (*UstawParametrInt)(const char*, int32_t);
    int32_t (*UstawParametrBool)(const char*, SIDREL_BOOL);
    char* (*PodajParametrString)(const char*);
    int32_t (*PodajParametrInt)(const char*);
    SIDREL_BOOL (*PodajParametrBool)(const char*);
    char* (*PodajSciezkiParametrow)(const char*, int32_t);
    int32_t (*DodajObiektDoParametrow)(int32_t, const char*);
    char* (*OstatniKomunikatBledu)(void);
    char* (*OstatniOpisStosuBledu)(void);
} api;

/* Exits with status 2, the same as bad usage, so that no call is ever made through a null function
   pointer. */
static void* resolve(void* library, const char* name)
{
    void* symbol = dlsym(library, name);
    if (!symbol) {
        fprintf(stderr, "missing export %s\n", name);
        exit(2);
    }
    return symbol;
}

/* Stores dlsym's void* through the field's address, because C has no plain assignment from an
   object pointer to a function pointer. #name keeps the field name and the export name the same. */
#define RESOLVE(name) *(void**)(&api.name) = resolve(library, #name)

/* Compares a returned string with the expected text and frees it. */
static int matches(char* returned, const char* expected)
{
    /* A NULL result never matches, not even an expected empty string. The result is freed in every
       case, NULL included. */
    int same = returned != NULL && strcmp(returned, expected) == 0;
    if (!same)
        fprintf(stderr, "got \"%s\", expected \"%s\"\n", returned ? returned : "(null)", expected);
    api.CoTaskMemFree(returned);
    return same;
}

/* Frees a returned string; true when it was non-empty. */
static int nonEmpty(char* returned)
{
    /* Like matches, frees whatever came back, even NULL. */
    int result = returned != NULL && returned[0] != '\0';
    api.CoTaskMemFree(returned);
    return result;
}

/* Both the message and the stack description must come back as empty strings, not NULL. */
static void lastErrorIsEmpty(void)
{
    CHECK(matches(api.OstatniKomunikatBledu(), ""));
    CHECK(matches(api.OstatniOpisStosuBledu(), ""));
}

static void lastErrorIsSet(void)
{
    CHECK(nonEmpty(api.OstatniKomunikatBledu()));
    CHECK(nonEmpty(api.OstatniOpisStosuBledu()));
}

int main(int argc, char** argv)
{
    /* Status 2 marks a setup problem, apart from status 1 for failed checks. */
    if (argc != 2) {
        fprintf(stderr, "usage: %s <libKelo.Tolmek.Nalo.SIG.API.so>\n", argv[0]);
        return 2;
    }
    /* A host that follows its user's locale, as the suite's Polish one. */
    setlocale(LC_ALL, "");
    /* RTLD_NOW makes unresolved symbols in the library fail here, not at first call. RTLD_LOCAL
       keeps its symbols out of the global namespace; only this handle is searched. */
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    RESOLVE(CoTaskMemAlloc);
    RESOLVE(CoTaskMemFree);
    RESOLVE(LocalAlloc);
    RESOLVE(LocalFree);
    RESOLVE(NazwaPlikuPodpisanego);
    RESOLVE(TypZawartosciPliku);
    RESOLVE(UstawParametry);
    RESOLVE(PodajParametry);
    RESOLVE(PodajNazwyZestawowParametrow);
    RESOLVE(PodajParametryZZestawu);
    RESOLVE(UstawParametryZZestawu);
    RESOLVE(UstawParametrString);
    RESOLVE(UstawParametrInt);
    RESOLVE(UstawParametrBool);
    RESOLVE(PodajParametrString);
    RESOLVE(PodajParametrInt);
    RESOLVE(PodajParametrBool);
    RESOLVE(PodajSciezkiParametrow);
    RESOLVE(DodajObiektDoParametrow);
    RESOLVE(OstatniKomunikatBledu);
    RESOLVE(OstatniOpisStosuBledu);

    /* Right after start-up. */
    lastErrorIsEmpty();
    /* Kept to the end, so that the start-up tree can be restored after the document tests. */
    char* defaults = api.PodajParametry();
    CHECK(defaults != NULL && strstr(defaults, "<Widget />") != NULL);

    /* File names and content types. */
    CHECK(matches(api.NazwaPlikuPodpisanego("C:\\Dane\\faktura.xml"), "C:\\Dane\\faktura.signed.xml"));
    /* A name already ending in .signedN gets its number raised instead of another suffix. */
    CHECK(matches(api.NazwaPlikuPodpisanego("faktura.signed1.xml"), "faktura.signed2.xml"));
    /* NULL yields an empty string rather than NULL, and it sets the last error. */
    CHECK(matches(api.NazwaPlikuPodpisanego(NULL), ""));
    lastErrorIsSet();
    CHECK(matches(api.NazwaPlikuPodpisanego(""), ""));
    CHECK(api.TypZawartosciPliku("umowa.docx") == 1);
    CHECK(api.TypZawartosciPliku(NULL) == 0);

    /* Built-in sets. */
    CHECK(matches(api.PodajNazwyZestawowParametrow(", "),
                  "ParametryTarnel, ParametryBrivo, ParametryTolmek, ParametryTolmek_KSeF"));
    /* With a NULL separator, the set names are joined with nothing between them. */
    CHECK(matches(api.PodajNazwyZestawowParametrow(NULL),
                  "ParametryTarnelParametryBrivoParametryTolmekParametryTolmek_KSeF"));
    CHECK(nonEmpty(api.PodajParametryZZestawu("ParametryTarnel")));
    CHECK(matches(api.PodajParametryZZestawu("nic"), ""));
    lastErrorIsSet();
    /* The last error left by the failed call before is gone afterwards, and this refusal sets none
       of its own. */
    CHECK(api.UstawParametryZZestawu("nic") == BladBrakZestawu);
    lastErrorIsEmpty();
    CHECK(api.UstawParametryZZestawu(NULL) == BladInny);
    /* The path checks below run on the tree of this set. */
    CHECK(api.UstawParametryZZestawu("ParametryBrivo") == 1);

    /* Paths. */
    CHECK(api.UstawParametrString("PAdES.Widget.CustomText[1].Text", "\xA3\xF3" "d\x9F") == 1); /* Łódź */
    CHECK(matches(api.PodajParametrString("PAdES.Widget.CustomText[1].Text"), "\xA3\xF3" "d\x9F"));
    /* Setting NULL is accepted, and reading the path back gives NULL, not an empty string. */
    CHECK(api.UstawParametrString("PAdES.Signature.AuthorName", NULL) == 1);
    CHECK(api.PodajParametrString("PAdES.Signature.AuthorName") == NULL);
    CHECK(api.UstawParametrInt("PAdES.Widget.Height", 40) == 1);
    CHECK(api.PodajParametrInt("PAdES.Widget.Height") == 40);
    /* A non-zero SIDREL_BOOL other than 1 still reads back as exactly 1. */
    CHECK(api.UstawParametrBool("PAdES.Widget.NoZoom", -1) == 1);
    CHECK(api.PodajParametrBool("PAdES.Widget.NoZoom") == 1);
    CHECK(api.UstawParametrInt(NULL, 1) == BladInny);
    /* A string for an integer path is refused and sets the last error. */
    CHECK(api.UstawParametrString("PAdES.Widget.Height", "x") == BladInny);
    lastErrorIsSet();
    /* A NULL path reads as an empty string; unknown and empty paths read as 0 and false. */
    CHECK(matches(api.PodajParametrString(NULL), ""));
    CHECK(api.PodajParametrInt("no such path") == 0);
    CHECK(api.PodajParametrBool("") == 0);
    CHECK(nonEmpty(api.PodajSciezkiParametrow(";", 0)));
    CHECK(nonEmpty(api.PodajSciezkiParametrow(NULL, 2)));

    /* Objects. */
    CHECK(api.DodajObiektDoParametrow(PDFWidgetTekst, "Podpisano") == 1);
    CHECK(api.DodajObiektDoParametrow(PDFWidgetTekst, NULL) == 1);
    CHECK(api.DodajObiektDoParametrow(0, NULL) == 1);
    /* Text that is not font metrics, and a background with no data, are refused. */
    CHECK(api.DodajObiektDoParametrow(PDFWidgetCzcionka, "<not metrics") == BladInny);
    CHECK(api.DodajObiektDoParametrow(PDFWidgetTlo, NULL) == BladInny);

    /* Whole documents: hostile and broken ones leave the tree as it was. */
    char* before = api.PodajParametry();
    CHECK(api.UstawParametry(NULL) == BladInny);
    CHECK(api.UstawParametry("") == BladInny);
    /* A document whose DOCTYPE declares an external entity must be refused rather than read. */
    CHECK(api.UstawParametry("<?xml version=\"1.0\"?><!DOCTYPE p [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><p>&x;</p>") ==
          BladInny);
    CHECK(api.UstawParametry("\x81\xFF\xFE<broken") == BladInny);
    {
        /* 10 MiB of '<' plus one byte for the terminator. */
        size_t size = 10u << 20;
        char* huge = malloc(size + 1);
        CHECK(huge != NULL);
        if (huge) {
            memset(huge, '<', size);
            huge[size] = '\0';
            CHECK(api.UstawParametry(huge) == BladInny);
            free(huge);
        }
    }
    char* after = api.PodajParametry();
    /* Every refusal above must have left the tree exactly as it was. */
    CHECK(before && after && strcmp(before, after) == 0);
    api.CoTaskMemFree(before);
    api.CoTaskMemFree(after);
    /* Restores the tree read at start-up, then frees that copy. */
    CHECK(api.UstawParametry(defaults) == 1);
    api.CoTaskMemFree(defaults);

    /* Memory for hosts. */
    void* block = api.LocalAlloc(LPTR, 100);
    CHECK(block != NULL && ((unsigned char*)block)[99] == 0);
    CHECK(api.LocalFree(block) == NULL);
    void* task = api.CoTaskMemAlloc(10);
    CHECK(task != NULL);
    api.CoTaskMemFree(task);
    /* Freeing NULL must be harmless. */
    api.CoTaskMemFree(NULL);

    if (failures == 0)
        printf("C host: every export behaved\n");
    /* Returns 1 if any CHECK failed; 2 was kept for setup errors. */
    return failures == 0 ? 0 : 1;
}
