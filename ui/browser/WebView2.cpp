/*
 * Locates the browser runtime from a BrowserRuntimeSources. The maker's fixed copy is used when
 * its folder holds the helper, else the system's Qt WebEngine, and the profile folder comes from
 * the data home. current() does this once for the process, and Check turns the result into a pass
 * or a SignerException with install advice. The file helpers never throw, so a path that is
 * missing or cannot be read counts as absent.
 */
#include "browser/WebView2.h"

#include "signing/SignerException.h"

#include <QString>
#include <QSysInfo>

#include <fstream>
#include <system_error>

namespace sidrel::ui::Utilities {
namespace {

// The fixed copy's version file is one short line; more is not a version.
constexpr std::streamsize kVersionFileLimit = 64;

// The error_code overload keeps filesystem errors, such as a denied permission, from throwing;
// they read as false, and isFolder does the same.
bool isFile(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

bool isFolder(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

// The first line of the version file, without surrounding blanks, read as
// a version; absent when the file is missing, unreadable, too long or holds
// anything else.
std::optional<RuntimeVersion> readVersionFile(const std::filesystem::path& file)
{
    if (!isFile(file))
        return std::nullopt;
    std::ifstream stream(file, std::ios::binary);
    // One byte more than the limit is asked for, so a file longer than 64 bytes gives a count of
    // 65 and is refused without reading the rest.
    std::string text(static_cast<std::size_t>(kVersionFileLimit) + 1, '\0');
    stream.read(text.data(), kVersionFileLimit + 1);
    // Reaching the end early sets only failbit and eofbit, which is normal for a short file, so
    // only badbit counts as a read failure.
    if (stream.bad() || stream.gcount() > kVersionFileLimit)
        return std::nullopt;
    text.resize(static_cast<std::size_t>(stream.gcount()));
    constexpr std::string_view blanks = " \t\r\n";
    std::string_view line = text;
    // An empty or all-blank file has no version.
    const std::size_t first = line.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return std::nullopt;
    line.remove_prefix(first);
    // Blanks are cut from both ends of the whole content, so " 102.0.5005.177\n" parses. A
    // non-blank character was found, so find_last_not_of cannot return npos here.
    line = line.substr(0, line.find_last_not_of(blanks) + 1);
    return RuntimeVersion::parse(line);
}

std::string pleaseInstall()
{
    return "Zainstaluj je z pakietu " + std::string(WebView2::RuntimePackage()) + " (Qt WebEngine).";
}

}  // namespace

WebView2::WebView2(const BrowserRuntimeSources& sources)
{
    const std::filesystem::path fixedFolder = sources.fixedCopyRoot / "Tolmek" / "Tolmek WebView2" / "Application";
    // Both tests must hold; a folder that exists without the helper falls through to the system's
    // runtime.
    if (isFolder(fixedFolder) && isFile(fixedFolder / kHelperProcessName)) {
        distribution_ = WebView2Distribution::FixedTolmek;
        executableFolder_ = fixedFolder;
        // The version may stay absent here. The fixed copy still counts as found, and Check then
        // refuses it.
        version_ = readVersionFile(fixedFolder / kFixedCopyVersionFile);
    } else {
        distribution_ = WebView2Distribution::Evergreen;
        // Without a helper file the distribution is still Evergreen, but folder and version stay
        // absent, which Check reports as no runtime.
        if (isFile(sources.systemHelperProcess)) {
            executableFolder_ = sources.systemHelperProcess.parent_path();
            version_ = RuntimeVersion::parse(sources.systemVersion);
        }
    }
    // The data home is made when missing, as the platform's application
    // data folder would be; the profile folder below it is the browser's.
    if (sources.dataHome.empty())
        return;
    std::error_code error;
    // A failure to create the folder is ignored, and the cache folder path is set anyway.
    std::filesystem::create_directories(sources.dataHome, error);
    cacheFolder_ = sources.dataHome / "Tolmek" / "Sidrel Browser Cache";
}

const WebView2& WebView2::current()
{
    // A function-local static: built on the first call, with the language making that first
    // construction thread-safe, and never rebuilt.
    static const WebView2 runtime(BrowserRuntimeSources::ofThisMachine());
    return runtime;
}

std::string_view WebView2::RuntimePackage() noexcept
{
    return "libqt6webenginecore6-bin";
}

const std::string& WebView2::RegistryPath()
{
    // The system's architecture, not this process's.
    static const std::string path = std::string("SOFTWARE\\") +
        (QSysInfo::currentCpuArchitecture().contains(QLatin1String("64")) ? "WOW6432Node\\" : "") +
        "Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
    return path;
}

std::optional<std::filesystem::path> WebView2::BrowserExecutable() const
{
    if (!executableFolder_)
        return std::nullopt;
    // The path is built from the folder alone; the file is not tested again here.
    return *executableFolder_ / kHelperProcessName;
}

void WebView2::Check(const RuntimeVersion& minimumVersion) const
{
    // The folder is tested on every call, so a runtime removed after current() was built is caught
    // here.
    if (!version_ || !executableFolder_ || !isFolder(*executableFolder_))
        throw SignerException("Środowisko uruchomieniowe WebView2 nie jest zainstalowane lub jest w złej wersji!\n" +
                              pleaseInstall());
    if (*version_ < minimumVersion)
        throw SignerException("Środowisko uruchomieniowe WebView2 jest w starszej wersji " + version_->toString() +
                              ", minimum wymagane to " + minimumVersion.toString() + "!\n" + pleaseInstall());
}

}  // namespace sidrel::ui::Utilities
