/* A host written in C that loads both libraries with dlopen, the UI library
 * first, and checks that they share one parameter tree and one last-error
 * slot, that every forward of the UI library returns what the API library
 * returns, and the signing exports' rules that need no dialog. Then it puts
 * a certificate made with the openssl command into a soft store, names it
 * in the session input and signs a file and a buffer through the dialog,
 * which picks that certificate by itself.
 * Usage: sidrel_c_ui_host <UI library> <API library> <openssl command> */
#define _DEFAULT_SOURCE
#include <sidrel/sig_ui.h>

#include <dlfcn.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int failures = 0;

#define CHECK(condition)                                                     \
    do {                                                                     \
        if (!(condition)) {                                                  \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, \
                    #condition);                                             \
            ++failures;                                                      \
        }                                                                    \
    } while (0)

/* The exports a host reaches in either library. */
struct Exports {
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
    int32_t (*DodajObiektDoParametrow)(int32_t, const char*);
    char* (*OstatniKomunikatBledu)(void);
    char* (*OstatniOpisStosuBledu)(void);
};

static struct Exports ui, api;
static int32_t (*PodpiszPlikUi)(int32_t, int32_t, const char*, const char*, int32_t);
static int32_t (*PodpiszBuforUi)(int32_t, int32_t, const unsigned char*, int32_t, unsigned char**, int32_t*,
                                 const char*, int32_t);
static void (*CoTaskMemFreeApi)(void*);
static void* (*LocalFreeApi)(void*);

static void* resolve(void* library, const char* name)
{
    void* symbol = dlsym(library, name);
    if (!symbol) {
        fprintf(stderr, "missing export %s\n", name);
        exit(2);
    }
    return symbol;
}

#define RESOLVE(table, library, name) *(void**)(&(table).name) = resolve(library, #name)

static void resolveAll(struct Exports* table, void* library)
{
    RESOLVE(*table, library, UstawParametry);
    RESOLVE(*table, library, PodajParametry);
    RESOLVE(*table, library, PodajNazwyZestawowParametrow);
    RESOLVE(*table, library, PodajParametryZZestawu);
    RESOLVE(*table, library, UstawParametryZZestawu);
    RESOLVE(*table, library, UstawParametrString);
    RESOLVE(*table, library, UstawParametrInt);
    RESOLVE(*table, library, UstawParametrBool);
    RESOLVE(*table, library, PodajParametrString);
    RESOLVE(*table, library, PodajParametrInt);
    RESOLVE(*table, library, PodajParametrBool);
    RESOLVE(*table, library, DodajObiektDoParametrow);
    RESOLVE(*table, library, OstatniKomunikatBledu);
    RESOLVE(*table, library, OstatniOpisStosuBledu);
}

/* A returned string copied into `copy` (NULL kept as NULL) and freed. */
static char* take(char* returned)
{
    char* copy = returned ? strdup(returned) : NULL;
    CoTaskMemFreeApi(returned);
    return copy;
}

static int sameText(const char* a, const char* b)
{
    if (!a || !b)
        return a == b;
    return strcmp(a, b) == 0;
}

/* The last error as both libraries report it; they must agree. */
static char* lastError(void)
{
    char* viaUi = take(ui.OstatniKomunikatBledu());
    char* viaApi = take(api.OstatniKomunikatBledu());
    char* stackUi = take(ui.OstatniOpisStosuBledu());
    char* stackApi = take(api.OstatniOpisStosuBledu());
    CHECK(sameText(viaUi, viaApi));
    CHECK(sameText(stackUi, stackApi));
    free(viaApi);
    free(stackUi);
    free(stackApi);
    return viaUi;
}

/* Runs one call through both libraries and compares result and last error. */
#define SAME_STATUS(call)                                              \
    do {                                                               \
        int32_t throughUi = ui.call;                                   \
        char* errorUi = lastError();                                   \
        int32_t throughApi = api.call;                                 \
        char* errorApi = lastError();                                  \
        CHECK(throughUi == throughApi);                                \
        CHECK(sameText(errorUi, errorApi));                            \
        free(errorUi);                                                 \
        free(errorApi);                                                \
    } while (0)

#define SAME_STRING(call)                                              \
    do {                                                               \
        char* throughUi = take(ui.call);                               \
        char* errorUi = lastError();                                   \
        char* throughApi = take(api.call);                             \
        char* errorApi = lastError();                                  \
        CHECK(sameText(throughUi, throughApi));                        \
        CHECK(sameText(errorUi, errorApi));                            \
        free(throughUi);                                               \
        free(errorUi);                                                 \
        free(throughApi);                                              \
        free(errorApi);                                                \
    } while (0)

static const char* const kSelected = "Session.Output.QualifiedSignature.SelectedCertificate";
static const char* const kSignedUsing = "Session.Output.QualifiedSignature.SignedUsingCertificate";
static const char* const kAutoSelect = "Session.Input.QualifiedSignature.AutoSelectCertificate";
static const char kDocument[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Faktura><Numer>FV/9/2024</Numer></Faktura>\n";

static int runCommand(const char* command)
{
    int status = system(command);
    if (status != 0)
        fprintf(stderr, "failed (%d): %s\n", status, command);
    return status == 0;
}

static int writeText(const char* path, const char* text)
{
    FILE* file = fopen(path, "wb");
    if (!file)
        return 0;
    int written = fputs(text, file) >= 0;
    return fclose(file) == 0 && written;
}

static long fileSize(const char* path)
{
    FILE* file = fopen(path, "rb");
    if (!file)
        return -1;
    fseek(file, 0, SEEK_END);
    long size = ftell(file);
    fclose(file);
    return size;
}

/* A self-signed signing certificate with its key in the soft store of
 * `home`; its SHA-1 thumbprint (40 upper-case hexadecimal digits) goes to
 * `thumbprint`. */
static int makeSoftStoreCertificate(const char* home, const char* openssl, char thumbprint[41])
{
    char command[2048];
    snprintf(command, sizeof command, "mkdir -p '%s/data/Tolmek/Certificates/My'", home);
    if (!runCommand(command))
        return 0;
    snprintf(command, sizeof command,
             "'%s' req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes"
             " -keyout '%s/data/Tolmek/Certificates/My/jan.key' -out '%s/data/Tolmek/Certificates/My/jan.crt'"
             " -subj '/C=PL/serialNumber=PNOPL-44051401458/CN=Jan Kowalski' -days 30"
             " -addext 'keyUsage=critical,nonRepudiation' >/dev/null 2>&1",
             openssl, home, home);
    if (!runCommand(command))
        return 0;
    snprintf(command, sizeof command,
             "'%s' x509 -in '%s/data/Tolmek/Certificates/My/jan.crt' -noout -fingerprint -sha1", openssl, home);
    FILE* output = popen(command, "r");
    if (!output)
        return 0;
    char line[256] = "";
    char* read = fgets(line, sizeof line, output);
    pclose(output);
    const char* digits = read ? strchr(line, '=') : NULL;
    if (!digits)
        return 0;
    int count = 0;
    for (++digits; *digits && count < 40; ++digits)
        if (*digits != ':' && *digits != '\n')
            thumbprint[count++] = *digits;
    thumbprint[count] = '\0';
    return count == 40;
}

/* Signs a file and a buffer with the certificate the host names. */
static void signThroughTheDialog(const char* home, const char* openssl)
{
    char thumbprint[41];
    char path[512];
    CHECK(makeSoftStoreCertificate(home, openssl, thumbprint));
    snprintf(path, sizeof path, "%s/data", home);
    setenv("XDG_DATA_HOME", path, 1);
    setenv("SIDREL_PKCS11_MODULES", "", 1);

    CHECK(ui.UstawParametryZZestawu("ParametryTolmek") == 1);
    CHECK(ui.UstawParametrString(kAutoSelect, thumbprint) == 1);

    char input[512], output[512];
    snprintf(input, sizeof input, "%s/faktura.xml", home);
    snprintf(output, sizeof output, "%s/faktura.signed.xml", home);
    CHECK(writeText(input, kDocument));
    CHECK(PodpiszPlikUi(0, PodpisKwalifikowany, input, "", ZawartoscNieznana) == 1);
    {
        char* error = lastError();
        CHECK(sameText(error, ""));
        free(error);
    }
    CHECK(fileSize(output) > (long)strlen(kDocument));
    char* signedUsing = take(api.PodajParametrString(kSignedUsing));
    CHECK(sameText(signedUsing, thumbprint));
    free(signedUsing);

    unsigned char* block = NULL;
    int32_t size = 0;
    CHECK(PodpiszBuforUi(0, PodpisKwalifikowany, (const unsigned char*)kDocument, (int32_t)strlen(kDocument), &block,
                         &size, "faktura.xml", ZawartoscNieznana) == 1);
    CHECK(block != NULL && size > (int32_t)strlen(kDocument));
    if (block) {
        CHECK(memcmp(block, "<?xml", 5) == 0);
        CHECK(LocalFreeApi(block) == NULL);
    }
}

int main(int argc, char** argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: %s <UI library> <API library> <openssl command>\n", argv[0]);
        return 2;
    }
    char home[] = "/tmp/sidrel-ui-host-XXXXXX";
    if (!mkdtemp(home))
        return 2;
    setenv("XDG_CONFIG_HOME", home, 1);

    void* uiLibrary = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!uiLibrary) {
        fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    void* apiLibrary = dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
    if (!apiLibrary) {
        fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    resolveAll(&ui, uiLibrary);
    resolveAll(&api, apiLibrary);
    *(void**)(&PodpiszPlikUi) = resolve(uiLibrary, "PodpiszPlik");
    *(void**)(&PodpiszBuforUi) = resolve(uiLibrary, "PodpiszBufor");
    *(void**)(&CoTaskMemFreeApi) = resolve(apiLibrary, "CoTaskMemFree");
    *(void**)(&LocalFreeApi) = resolve(apiLibrary, "LocalFree");

    /* The UI library's forwards are its own functions, not the API's. */
    CHECK(ui.UstawParametry != api.UstawParametry);

    /* One parameter tree: what one library sets, the other reads. */
    CHECK(ui.UstawParametrString("PAdES.Signature.Reason", "Zmieniony przez UI") == 1);
    char* reason = take(api.PodajParametrString("PAdES.Signature.Reason"));
    CHECK(sameText(reason, "Zmieniony przez UI"));
    free(reason);
    CHECK(api.UstawParametrInt("PAdES.Signature.Page", 3) == 1);
    CHECK(ui.PodajParametrInt("PAdES.Signature.Page") == 3);
    CHECK(api.UstawParametryZZestawu("ParametryBrivo") == 1);
    SAME_STRING(PodajParametry());

    /* Every forward gives what the API library gives, last error included. */
    SAME_STATUS(UstawParametryZZestawu("ParametryNieistniejace"));
    {
        CHECK(ui.UstawParametryZZestawu("ParametryNieistniejace") == BladBrakZestawu);
        char* error = lastError();
        CHECK(sameText(error, ""));  /* -6 keeps no last error */
        free(error);
    }
    SAME_STRING(PodajParametryZZestawu("ParametryNieistniejace"));
    SAME_STRING(PodajParametryZZestawu("ParametryTolmek"));
    SAME_STRING(PodajNazwyZestawowParametrow(";"));
    SAME_STRING(PodajNazwyZestawowParametrow(NULL));
    SAME_STATUS(UstawParametry("to nie jest XML"));
    SAME_STATUS(UstawParametryZZestawu("ParametryTolmek"));
    SAME_STATUS(UstawParametrString("PAdES.Signature.Location", "Warszawa"));
    SAME_STATUS(UstawParametrString("Nie.Ma.Takiej", "x"));
    SAME_STATUS(UstawParametrInt("PAdES.Signature.Page", 2));
    SAME_STATUS(UstawParametrBool("PAdES.Signature.Invisible", 1));
    SAME_STRING(PodajParametrString("PAdES.Signature.Location"));
    SAME_STRING(PodajParametrString(NULL));
    SAME_STATUS(PodajParametrInt("PAdES.Signature.Page"));
    SAME_STATUS(PodajParametrInt("Nie.Ma.Takiej"));
    SAME_STATUS(PodajParametrBool("PAdES.Signature.Invisible"));
    SAME_STATUS(DodajObiektDoParametrow(0, NULL));
    SAME_STATUS(DodajObiektDoParametrow(4, "Podpisano"));
    SAME_STATUS(DodajObiektDoParametrow(1, "<zle"));
    {
        char* params = take(api.PodajParametry());
        SAME_STATUS(UstawParametry(params));
        free(params);
    }

    /* A signing export that names no way of signing shows nothing, keeps no
     * last error, and still renews the session output. */
    for (int32_t type = 0; type <= 4; type += 4) {
        CHECK(api.UstawParametrString(kSelected, "AB12") == 1);
        CHECK(PodpiszPlikUi(0, type, "faktura.xml", NULL, 0) == 0);
        char* error = lastError();
        CHECK(sameText(error, ""));
        free(error);
        char* selected = take(api.PodajParametrString(kSelected));
        CHECK(selected == NULL);
        free(selected);
    }

    /* PodpiszBufor writes both slots on every return. */
    {
        const unsigned char document[] = "<a/>";
        unsigned char* block = (unsigned char*)document;
        int32_t size = 99;
        CHECK(PodpiszBuforUi(0, 1, NULL, 4, &block, &size, "a.xml", 0) == BladInny);
        CHECK(block == NULL && size == 0);
        block = (unsigned char*)document;
        size = 99;
        CHECK(PodpiszBuforUi(0, 1, document, -4, &block, &size, "a.xml", 0) == BladInny);
        CHECK(block == NULL && size == 0);
        char* error = lastError();
        CHECK(error && error[0] != '\0');
        free(error);
        block = (unsigned char*)document;
        size = 99;
        CHECK(PodpiszBuforUi(0, 0, document, 4, &block, &size, "a.xml", 0) == 0);
        CHECK(block == NULL && size == 0);
    }

    /* Nothing so far needed a dialog, so the user's registry is untouched;
     * the signing through the dialog opens the settings key in it. The
     * user's locale is Polish; this host never switched its own C locale,
     * and the dialog must not switch it behind its back. */
    {
        char registry[512];
        snprintf(registry, sizeof registry, "%s/Tolmek/registry.sqlite", home);
        CHECK(access(registry, F_OK) != 0);
        setenv("LC_ALL", "pl_PL.UTF-8", 1);
        signThroughTheDialog(home, argv[3]);
        CHECK(access(registry, R_OK) == 0);
    }
    {
        char printed[16];
        snprintf(printed, sizeof printed, "%.1f", 1.5);
        CHECK(strcmp(setlocale(LC_ALL, NULL), "C") == 0);
        CHECK(strtod("1.5", NULL) == 1.5);
        CHECK(strcmp(printed, "1.5") == 0);
    }

    {
        char command[600];
        snprintf(command, sizeof command, "rm -rf '%s'", home);
        CHECK(system(command) == 0);
    }

    if (failures)
        fprintf(stderr, "%d check(s) failed\n", failures);
    else
        printf("all checks passed\n");
    return failures ? 1 : 0;
}
