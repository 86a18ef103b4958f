/*
 * Fills BrowserRuntimeSources from this machine's environment, for WebView2 to search for the
 * browser runtime.
 */
#include "browser/BrowserRuntimeSources.h"

#include "base/UserFolders.h"
#include "browser/WebView2.h"

#include <QLibraryInfo>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

#include <cstdlib>

namespace sidrel::ui::Utilities {

BrowserRuntimeSources BrowserRuntimeSources::ofThisMachine()
{
    BrowserRuntimeSources sources;
    // The fixed-copy root is always /opt on this platform.
    sources.fixedCopyRoot = "/opt";
    // Where Qt WebEngine itself looks for its helper first.
    if (const char* configured = std::getenv("QTWEBENGINEPROCESS_PATH"); configured && *configured)
        sources.systemHelperProcess = configured;
    else
        sources.systemHelperProcess = std::filesystem::path(
            QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath).toStdString()) / WebView2::kHelperProcessName;
    // The Chromium version of the Qt WebEngine library in this process, taken even when the helper
    // file is absent; WebView2 uses it only when the helper exists.
    sources.systemVersion = qWebEngineChromiumVersion();
    // Its rules for $XDG_DATA_HOME and ~/.local/share are those of UserFolders.
    sources.dataHome = UserFolders::dataHome();
    return sources;
}

}  // namespace sidrel::ui::Utilities
