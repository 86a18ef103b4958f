#pragma once

#include "browser/BrowserRuntimeSources.h"
#include "browser/RuntimeVersion.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sidrel::ui::Utilities {

// Which search step found the browser runtime.
enum class WebView2Distribution : std::int32_t {
    // Before the search.
    None = 0,
    // No fixed copy: the system's Qt WebEngine was consulted (also when it
    // has no helper process installed).
    Evergreen = 1,
    // The maker's fixed copy was found.
    FixedTolmek = 2,
};

// The embedded browser's runtime on this machine, Qt WebEngine:
//
// 1. the maker's fixed copy, when the folder
//    <fixed copy root>/Tolmek/Tolmek WebView2/Application holds the helper
//    process "QtWebEngineProcess". The browser is then started with that
//    helper (BrowserExecutable). Its version is read from the text file
//    "chromium-version" beside the helper: one line with the Chromium
//    version the copy is built on, as qWebEngineChromiumVersion() reports
//    it (such as "102.0.5005.177"). Nothing in the folder is run to learn
//    the version; a missing, unreadable or malformed file leaves the
//    version absent, which Check reports as no runtime.
// 2. otherwise the system's Qt WebEngine: when its helper process exists,
//    the helper's folder with qWebEngineChromiumVersion() as the version;
//    when it does not, no folder and no version.
//
// The profile folder is <data home>/Tolmek/Sidrel Browser Cache; none (an
// empty path) for a user without a home folder.
class WebView2 {
public:
    // The name of the helper process, in the fixed copy as in Qt WebEngine.
    static constexpr std::string_view kHelperProcessName = "QtWebEngineProcess";
    // The version file of the fixed copy, beside its helper.
    static constexpr std::string_view kFixedCopyVersionFile = "chromium-version";

    // Locates the runtime from `sources` now. Creates the data home when it
    // is missing (not the folders below it).
    explicit WebView2(const BrowserRuntimeSources& sources);

    // The runtime of this process: located from this machine at the first
    // call, never again.
    static const WebView2& current();

    // The package that installs the system's runtime (Debian's name), for
    // the messages.
    static std::string_view RuntimePackage() noexcept;
    // The per-machine registry key of the Evergreen runtime's entry (with
    // "WOW6432Node" on a 64-bit system). Kept as text; nothing reads it on
    // this platform, where the system's Qt WebEngine takes its place.
    static const std::string& RegistryPath();

    const std::optional<RuntimeVersion>& Version() const noexcept { return version_; }
    const std::optional<std::filesystem::path>& BrowserExecutableFolder() const noexcept { return executableFolder_; }
    // The helper process in BrowserExecutableFolder, for the browser start
    // (QTWEBENGINEPROCESS_PATH) when the fixed copy was found; absent when
    // no folder was found.
    std::optional<std::filesystem::path> BrowserExecutable() const;
    const std::filesystem::path& BrowserCacheFolder() const noexcept { return cacheFolder_; }
    WebView2Distribution Distribution() const noexcept { return distribution_; }

    // Returns when a runtime of at least `minimumVersion` is present and its
    // folder exists (tested now); throws SignerException with the message
    // for the user otherwise.
    void Check(const RuntimeVersion& minimumVersion) const;

private:
    std::optional<RuntimeVersion> version_;
    std::optional<std::filesystem::path> executableFolder_;
    std::filesystem::path cacheFolder_;
    WebView2Distribution distribution_ = WebView2Distribution::None;
};

}  // namespace sidrel::ui::Utilities
