#include "app/AppDelegate.h"
#include "app/PlatformChoice.h"
#include "app/QtSoundOutput.h"
#include "app/SingleInstance.h"
#include "app/TerminationSignals.h"
#include "model/SystemClock.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTimeZone>
#include <cstdio>

namespace {

/// The data folder: "Brisklet" in the user's data location ($XDG_DATA_HOME, by default
/// ~/.local/share); empty when the system names no such location.
QString applicationDataFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return base.isEmpty() ? QString() : QDir(base).filePath(QStringLiteral("Brisklet"));
}

} // namespace

int main(int argc, char *argv[])
{
    // A login over ssh or a service without a session: Qt would abort in the QApplication with
    // a page about plugins; one line saying what is missing serves the user better.
    if (!PlatformChoice::hasGraphicalSession(PlatformChoice::Environment::current())) {
        std::fputs("Brisklet: no graphical session to show in (neither DISPLAY nor "
                   "WAYLAND_DISPLAY is set)\n",
                   stderr);
        return 1;
    }
    // Must be decided before the QApplication picks its platform plugin.
    PlatformChoice::apply();

    // The application takes no options: Qt sees only the program name, so nothing on the
    // command line changes how it runs.
    int qtArgc = argc > 0 ? 1 : 0;
    QApplication app(qtArgc, argv);
    // The generic data location is unaffected by the name (the application-specific one would
    // add it); the name only labels the process for the desktop and the lock file.
    QCoreApplication::setApplicationName(QStringLiteral("Brisklet"));
    // The installed desktop entry: how a Wayland compositor or a task list finds our name and
    // icon for the windows.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.brisklet.Brisklet"));

    // Every way out leaves through quit(), so that the termination sequence runs: the desktop
    // session's SIGTERM, a terminal's SIGINT, SIGHUP at logout.
    TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &TerminationSignals::received, &app,
                     [] { QCoreApplication::quit(); });

    // Before the store exists: a second copy must not touch the state file or the port.
    SingleInstance instance(SingleInstance::defaultRuntimeFolder());
    if (instance.acquire() == SingleInstance::Role::secondary) {
        return 0;
    }

    const SystemClock clock;
    QtSoundOutput soundOutput;
    AppDelegate delegate({applicationDataFolder(), QDir::homePath(), clock,
                          QTimeZone::systemTimeZone(), soundOutput,
                          DoNotDisturb::Sources::desktop()});
    QObject::connect(&instance, &SingleInstance::showRequested, &delegate,
                     &AppDelegate::showApplication);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate,
                     &AppDelegate::applicationWillTerminate);

    delegate.applicationDidFinishLaunching();
    const int status = app.exec();
    // Runs only if the loop ended without aboutToQuit; the sequence itself runs once.
    delegate.applicationWillTerminate();
    return status;
}
