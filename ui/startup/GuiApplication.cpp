#include "startup/GuiApplication.h"

#include "base/Error.h"
#include "startup/HostExecutable.h"

#include <QApplication>
#include <QThread>
#include <QtGlobal>

#include <clocale>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>

namespace sidrel::ui {
namespace {

// An object made in static storage and never destroyed.
template <class T>
class Immortal {
public:
    template <class... Arguments>
    explicit Immortal(Arguments&&... arguments)
    {
        ::new (static_cast<void*>(storage_)) T(std::forward<Arguments>(arguments)...);
    }
    Immortal(const Immortal&) = delete;
    Immortal& operator=(const Immortal&) = delete;

    T& get() noexcept { return *std::launder(reinterpret_cast<T*>(storage_)); }

private:
    alignas(T) unsigned char storage_[sizeof(T)];
};

bool isSet(const char* variable)
{
    const char* value = std::getenv(variable);
    return value && *value;
}

// Qt aborts the process when no platform plugin can start; refuse first in
// the common case of a session without any display.
void requireDisplay()
{
    if (isSet("QT_QPA_PLATFORM") || isSet("DISPLAY") || isSet("WAYLAND_DISPLAY"))
        return;
    throw InvalidOperationError(
        "Brak ekranu, na którym można pokazać okno podpisu: zmienne DISPLAY, WAYLAND_DISPLAY i QT_QPA_PLATFORM "
        "nie są ustawione.");
}

// Qt's warnings about its environment are not the host's to read, and
// nothing of ours is logged; only a fatal message still reaches Qt's own
// handling, which ends the process.
QtMessageHandler previousMessageHandler = nullptr;

void dropNonFatalMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg && previousMessageHandler)
        previousMessageHandler(type, context, message);
}

// QApplication switches the C locale to the user's (setlocale(LC_ALL, ""));
// the host's printf and strtod must go on as they did, so its locale comes
// back as soon as the application exists. Qt takes the user's locale from
// the environment, not from the C locale.
class CLocaleKeeper {
public:
    CLocaleKeeper() : saved_(std::setlocale(LC_ALL, nullptr)) {}
    ~CLocaleKeeper() { std::setlocale(LC_ALL, saved_.c_str()); }
    CLocaleKeeper(const CLocaleKeeper&) = delete;
    CLocaleKeeper& operator=(const CLocaleKeeper&) = delete;

private:
    std::string saved_;
};

QApplication& makeApplication(int& argc, char** argv)
{
    const CLocaleKeeper hostLocale;
    previousMessageHandler = qInstallMessageHandler(dropNonFatalMessages);
    // Never destroyed: at exit, Qt's own statics made after it (the pixmap
    // cache, the font database) are gone before it, and its destructor
    // would use them.
    static Immortal<QApplication> application(argc, argv);
    return application.get();
}

QApplication& ownApplication()
{
    // QApplication keeps argc and argv for its whole life.
    static std::string programName = [] {
        const std::string name = hostExecutablePath().filename().string();
        return name.empty() ? std::string("sidrel") : name;
    }();
    // After --webEngineArgs, switches of the embedded browser: its own log
    // stays off the host's standard error too (unless
    // QTWEBENGINE_CHROMIUM_FLAGS, which takes their place, says otherwise).
    static char webEngineArgs[] = "--webEngineArgs";
    static char fatalLogOnly[] = "--log-level=3";
    static int argc = 3;
    static char* argv[] = {programName.data(), webEngineArgs, fatalLogOnly, nullptr};
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    static QApplication& application = makeApplication(argc, argv);
    return application;
}

}  // namespace

QApplication& ensureApplication()
{
    if (QCoreApplication* existing = QCoreApplication::instance()) {
        auto* application = qobject_cast<QApplication*>(existing);
        if (!application)
            throw InvalidOperationError(
                "Program działa z aplikacją Qt bez okien (QCoreApplication), a okna podpisu wymagają QApplication.");
        if (application->thread() != QThread::currentThread())
            throw InvalidOperationError("Podpisywanie trzeba wywołać w wątku aplikacji Qt.");
        return *application;
    }
    requireDisplay();
    return ownApplication();
}

}  // namespace sidrel::ui
