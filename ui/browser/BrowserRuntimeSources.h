#pragma once

#include <filesystem>
#include <string>

namespace sidrel::ui::Utilities {

// What the browser runtime locator reads of the machine. Tests make their
// own to present a missing runtime, an old one or a missing folder.
struct BrowserRuntimeSources {
    // The folder below which the maker's fixed copy of the runtime would be,
    // in "Tolmek/Tolmek WebView2/Application".
    std::filesystem::path fixedCopyRoot;
    // The helper process of the system's Qt WebEngine: the one it would
    // start, whether or not it is installed.
    std::filesystem::path systemHelperProcess;
    // The Chromium version of the system's Qt WebEngine.
    std::string systemVersion;
    // The user's data folder, where the browser profile lives.
    std::filesystem::path dataHome;

    // This machine: /opt; Qt WebEngine's helper (QTWEBENGINEPROCESS_PATH
    // when set, else QtWebEngineProcess in Qt's folder of library
    // executables) with qWebEngineChromiumVersion(); $XDG_DATA_HOME, or
    // ~/.local/share when that is unset, empty or relative.
    static BrowserRuntimeSources ofThisMachine();
};

}  // namespace sidrel::ui::Utilities
