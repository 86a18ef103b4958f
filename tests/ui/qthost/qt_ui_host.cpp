// A Qt program that makes its own QApplication and only then loads the UI
// library with dlopen, as a Qt host adding signing to itself does.
//
// without-attribute: its application is made without
//   Qt::AA_ShareOpenGLContexts. A Trusted Profile signing is refused before
//   its browser is made, with the message that tells the host what to do;
//   a qualified signing (the certificate named in the session input, made
//   with the openssl command) still signs.
// with-attribute: the attribute is set before the application is made, as
//   that message tells. The Trusted Profile dialog starts its browser and
//   goes on to upload the document, which fails on a port where nothing
//   listens.
// loaded-first: the library is loaded before the application is made,
//   which is made without the attribute; the dialog starts its browser too.
//
// Usage: sidrel_qt_ui_host <mode> <UI library> <API library> <openssl command>
#include <sidrel/sig_ui.h>

#include <QApplication>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <source_location>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;

int failures = 0;

void check(bool condition, const char* what, std::source_location where = std::source_location::current())
{
    if (condition)
        return;
    std::fprintf(stderr, "%s:%u: check failed: %s\n", where.file_name(), where.line(), what);
    ++failures;
}

#define CHECK(condition) check((condition), #condition)

constexpr const char* kRefusal =
    "Program nadrzędny utworzył własną aplikację Qt bez atrybutu Qt::AA_ShareOpenGLContexts, więc przeglądarka "
    "Profilu Zaufanego nie może w nim działać.\n"
    "Program musi ustawić ten atrybut (QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts)) przed "
    "utworzeniem QApplication.";
constexpr const char* kAutoSelect = "Session.Input.QualifiedSignature.AutoSelectCertificate";
constexpr const char* kDocument =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Faktura><Numer>FV/7/2024</Numer></Faktura>\n";
// No background traffic, and no name but 127.0.0.1 resolves.
constexpr const char* kBrowserFlags =
    "--log-level=3 --disable-background-networking --disable-component-update --no-first-run "
    "--no-default-browser-check --host-resolver-rules=\"MAP * ~NOTFOUND, EXCLUDE 127.0.0.1\"";

// The exports this host calls: the signing and parameter ones of the UI
// library, the memory one of the API library.
struct Exports {
    decltype(&PodpiszPlik) podpiszPlik = nullptr;
    decltype(&PodpiszBufor) podpiszBufor = nullptr;
    decltype(&UstawParametryZZestawu) ustawParametryZZestawu = nullptr;
    decltype(&UstawParametrString) ustawParametrString = nullptr;
    decltype(&OstatniKomunikatBledu) ostatniKomunikatBledu = nullptr;
    decltype(&CoTaskMemFree) coTaskMemFree = nullptr;
};

void* open(const char* path)
{
    // Never closed: the library's Qt objects live as long as the application.
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        throw std::runtime_error(dlerror());
    return library;
}

template <class Function>
void resolve(void* library, const char* name, Function& function)
{
    void* symbol = dlsym(library, name);
    if (!symbol)
        throw std::runtime_error(std::string("missing export ") + name);
    function = reinterpret_cast<Function>(symbol);
}

Exports resolveExports(const char* uiPath, const char* apiPath)
{
    void* ui = open(uiPath);
    void* api = open(apiPath);
    Exports exports;
    resolve(ui, "PodpiszPlik", exports.podpiszPlik);
    resolve(ui, "PodpiszBufor", exports.podpiszBufor);
    resolve(ui, "UstawParametryZZestawu", exports.ustawParametryZZestawu);
    resolve(ui, "UstawParametrString", exports.ustawParametrString);
    resolve(ui, "OstatniKomunikatBledu", exports.ostatniKomunikatBledu);
    resolve(api, "CoTaskMemFree", exports.coTaskMemFree);
    return exports;
}

std::string lastError(const Exports& exports)
{
    const std::unique_ptr<char, decltype(exports.coTaskMemFree)> text(exports.ostatniKomunikatBledu(),
                                                                      exports.coTaskMemFree);
    return text ? text.get() : "(null)";
}

// A folder of its own for everything the process makes, removed at the end.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "sidrel-qt-ui-host-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a temporary folder");
        path_ = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const fs::path& path() const noexcept { return path_; }

private:
    fs::path path_;
};

// A port on 127.0.0.1 bound but not listening while this lives: a
// connection to it is refused at once.
class RefusingPort {
public:
    RefusingPort() : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (socket_ < 0 || bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("no free port");
        port_ = ntohs(address.sin_port);
    }
    ~RefusingPort()
    {
        if (socket_ >= 0)
            close(socket_);
    }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    int port() const noexcept { return port_; }

private:
    int socket_;
    int port_ = 0;
};

void setUpEnvironment(const fs::path& root, const RefusingPort& service)
{
    for (const char* folder : {"home", "config", "data", "cache", "runtime"})
        fs::create_directories(root / folder);
    fs::permissions(root / "runtime", fs::perms::owner_all);
    setenv("HOME", (root / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", kBrowserFlags, 1);
    setenv("SIDREL_ANSI_CODEPAGE", "UTF-8", 1);
    setenv("SIDREL_PKCS11_MODULES", "", 1);
    setenv("SIDREL_TP_SERVICE_HOST", ("https://127.0.0.1:" + std::to_string(service.port())).c_str(), 1);
}

void writeFile(const fs::path& path, const std::string& content)
{
    std::ofstream file(path, std::ios::binary);
    file << content;
    if (!file.flush())
        throw std::runtime_error("cannot write " + path.string());
}

bool run(const std::string& command)
{
    if (std::system(command.c_str()) == 0)
        return true;
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    return false;
}

// A self-signed signing certificate with its key in the soft store; its
// SHA-1 thumbprint, or "" when openssl failed.
std::string makeSoftStoreCertificate(const fs::path& dataHome, const std::string& openssl)
{
    const fs::path store = dataHome / "Tolmek" / "Certificates" / "My";
    fs::create_directories(store);
    const std::string key = (store / "jan.key").string();
    const std::string certificate = (store / "jan.crt").string();
    if (!run("'" + openssl + "' req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout '" + key +
             "' -out '" + certificate +
             "' -subj '/C=PL/serialNumber=PNOPL-44051401458/CN=Jan Kowalski' -days 30"
             " -addext 'keyUsage=critical,nonRepudiation' >/dev/null 2>&1"))
        return {};
    const std::string command = "'" + openssl + "' x509 -in '" + certificate + "' -noout -fingerprint -sha1";
    const std::unique_ptr<FILE, int (*)(FILE*)> output(popen(command.c_str(), "r"), pclose);
    char line[256] = "";
    if (!output || !std::fgets(line, sizeof line, output.get()))
        return {};
    const char* digits = std::strchr(line, '=');
    std::string thumbprint;
    for (const char* digit = digits ? digits + 1 : ""; *digit; ++digit)
        if (*digit != ':' && *digit != '\n')
            thumbprint += *digit;
    return thumbprint.size() == 40 ? thumbprint : std::string();
}

fs::path browserProfileFolder(const fs::path& root)
{
    return root / "data" / "Tolmek" / "Sidrel Browser Cache";
}

void trustedProfileIsRefused(const Exports& exports, const fs::path& root)
{
    const fs::path input = root / "faktura.xml";
    const fs::path output = root / "faktura.pz.xml";
    writeFile(input, kDocument);

    CHECK(exports.podpiszPlik(0, PodpisProfilZaufany, input.c_str(), output.c_str(), ZawartoscXml) ==
          BladPodpisywania);
    const std::string message = lastError(exports);
    CHECK(message == kRefusal);
    if (message != kRefusal)
        std::fprintf(stderr, "the message was: %s\n", message.c_str());
    CHECK(!fs::exists(output));

    // Slots that must come back emptied.
    unsigned char stale[1] = {};
    unsigned char* block = stale;
    int32_t size = 99;
    CHECK(exports.podpiszBufor(0, PodpisProfilZaufany, reinterpret_cast<const unsigned char*>(kDocument),
                               static_cast<int32_t>(std::strlen(kDocument)), &block, &size, "faktura.xml",
                               ZawartoscXml) == BladPodpisywania);
    CHECK(block == nullptr && size == 0);
    CHECK(lastError(exports) == kRefusal);

    // Refused before the browser was made: it never made its profile.
    CHECK(!fs::exists(browserProfileFolder(root)));
}

void qualifiedSigningSigns(const Exports& exports, const fs::path& root, const std::string& openssl)
{
    const std::string thumbprint = makeSoftStoreCertificate(root / "data", openssl);
    CHECK(!thumbprint.empty());
    CHECK(exports.ustawParametryZZestawu("ParametryTolmek") == 1);
    CHECK(exports.ustawParametrString(kAutoSelect, thumbprint.c_str()) == 1);

    const fs::path input = root / "faktura.xml";
    const fs::path output = root / "faktura.podpisana.xml";
    writeFile(input, kDocument);
    const int32_t result = exports.podpiszPlik(0, PodpisKwalifikowany, input.c_str(), output.c_str(), ZawartoscXml);
    CHECK(result == 1);
    if (result != 1)
        std::fprintf(stderr, "the qualified signing gave %d: %s\n", result, lastError(exports).c_str());
    CHECK(fs::exists(output) && fs::file_size(output) > std::strlen(kDocument));
}

void trustedProfileStartsItsBrowser(const Exports& exports, const fs::path& root)
{
    const fs::path input = root / "faktura.xml";
    const fs::path output = root / "faktura.pz.xml";
    writeFile(input, kDocument);

    // The upload comes only after the browser has started; nothing takes
    // it, so the dialog ends there.
    const int32_t result =
        exports.podpiszPlik(0, PodpisProfilZaufany, input.c_str(), output.c_str(), ZawartoscXml);
    const std::string message = lastError(exports);
    CHECK(result == BladHTTP);
    CHECK(message.find("127.0.0.1") != std::string::npos);
    if (result != BladHTTP)
        std::fprintf(stderr, "the Trusted Profile signing gave %d: %s\n", result, message.c_str());
    CHECK(fs::is_directory(browserProfileFolder(root)));
    CHECK(!fs::exists(output));
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc == 5 ? argv[1] : "";
    if (mode != "without-attribute" && mode != "with-attribute" && mode != "loaded-first") {
        std::fprintf(stderr,
                     "usage: %s <without-attribute|with-attribute|loaded-first> <UI library> <API library> "
                     "<openssl command>\n",
                     argv[0]);
        return 2;
    }
    const std::string openssl = argv[4];
    try {
        // Made before the application and gone after it.
        const TempFolder root;
        const RefusingPort service;
        setUpEnvironment(root.path(), service);

        std::optional<Exports> exports;
        if (mode == "loaded-first")
            exports = resolveExports(argv[2], argv[3]);
        if (mode == "with-attribute")
            QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        int qtArgc = 1;
        QApplication application(qtArgc, argv);
        if (!exports)
            exports = resolveExports(argv[2], argv[3]);

        if (mode == "without-attribute") {
            trustedProfileIsRefused(*exports, root.path());
            qualifiedSigningSigns(*exports, root.path(), openssl);
        } else {
            trustedProfileStartsItsBrowser(*exports, root.path());
        }
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 2;
    }
    if (failures)
        std::fprintf(stderr, "%d check(s) failed\n", failures);
    else
        std::printf("all checks passed\n");
    return failures ? 1 : 0;
}
