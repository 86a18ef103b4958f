/*
 * Finds the host program's icon from its executable path and sets it on a dialog. Each lookup that
 * fails falls through to the next one, ending with a null icon that leaves the dialog's own icon
 * in place.
 */
#include "forms/FormExtension.h"

#include "startup/HostExecutable.h"

#include <QImageReader>
#include <QWidget>

namespace sidrel::ui {

QIcon hostIcon(const std::filesystem::path& executable)
{
    if (executable.empty())
        return {};
    const QString name = QString::fromStdString(executable.filename().string());
    if (!name.isEmpty() && QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    for (const char* extension : {".png", ".svg", ".ico"}) {
        std::filesystem::path file = executable;
        // For an executable /usr/bin/host, this tries /usr/bin/host.png, then host.svg, then
        // host.ico.
        file.replace_extension(extension);
        const QString path = QString::fromStdString(file.string());
        if (QImageReader(path).canRead())
            return QIcon(path);
    }
    return {};
}

void InheritIconAndTitle(QWidget& form)
{
    const QIcon icon = hostIcon(hostExecutablePath());
    if (!icon.isNull())
        form.setWindowIcon(icon);
}

}  // namespace sidrel::ui
