#include "agents/HookCommands.h"
#include "agents/RuntimeFolder.h"
#include "app/AppDelegate.h"
#include "app/CommandLine.h"
#include "app/PlatformChoice.h"
#include "app/PluginModule.h"
#include "app/QtSoundOutput.h"
#include "app/SingleInstance.h"
#include "app/TerminationSignals.h"
#include "app/Translations.h"
#include "model/SystemClock.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QProcessEnvironment>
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

SingleInstance::Request instanceRequest(CommandLine::Window window)
{
    switch (window) {
    case CommandLine::Window::settings:
        return SingleInstance::Request::settings;
    case CommandLine::Window::statistics:
        return SingleInstance::Request::statistics;
    case CommandLine::Window::none:
        break;
    }
    return SingleInstance::Request::show;
}

HookCommands::Action hookAction(CommandLine::Hooks hooks)
{
    switch (hooks) {
    case CommandLine::Hooks::install:
        return HookCommands::Action::install;
    case CommandLine::Hooks::uninstall:
        return HookCommands::Action::uninstall;
    case CommandLine::Hooks::status:
    case CommandLine::Hooks::none:
        break;
    }
    return HookCommands::Action::status;
}

void answer(AppDelegate &delegate, SingleInstance::Request request)
{
    switch (request) {
    case SingleInstance::Request::show:
        delegate.showApplication();
        break;
    case SingleInstance::Request::settings:
        delegate.openSettings();
        break;
    case SingleInstance::Request::statistics:
        delegate.openStatistics();
        break;
    }
}

/// A start that prints and ends: the help, the version, a refused command line, a hook command,
/// or a start without a display. What it prints speaks the desktop's language: a translator
/// needs an application object, and a plain one needs no display. Only such a start makes it,
/// so that a normal start pays nothing for it; the options are read again, their texts now
/// translated.
int runPrinting(int argc, char *argv[], const QStringList &arguments)
{
    int coreArgc = argc > 0 ? 1 : 0;
    QCoreApplication core(coreArgc, argv);
    Translations translations;
    translations.install(core);
    const CommandLine::Request request =
        CommandLine(QStringLiteral(BRISKLET_VERSION)).parse(arguments);
    if (request.exitStatus) {
        std::fputs(request.output.toLocal8Bit().constData(), stdout);
        std::fputs(request.error.toLocal8Bit().constData(), stderr);
        return *request.exitStatus;
    }
    // A login over ssh or a service without a session: Qt would abort in the QApplication with
    // a page about plugins; one line saying what is missing serves the user better.
    if (request.hooks == CommandLine::Hooks::none) {
        const QString line = QCoreApplication::translate(
            "main", "Brisklet: no graphical session to show in (neither DISPLAY nor "
                    "WAYLAND_DISPLAY is set)");
        std::fputs((line + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
        return 1;
    }
    // The agents' hooks need no display and no running copy: the files are the same either way,
    // and a running Brisklet sees the change in them on its own.
    const HookInstaller installer(QDir::homePath(), applicationDataFolder(),
                                  QProcessEnvironment::systemEnvironment());
    const HookCommands::Outcome outcome = HookCommands::run(hookAction(request.hooks), installer);
    std::fputs(outcome.output.toLocal8Bit().constData(), stdout);
    std::fputs(outcome.error.toLocal8Bit().constData(), stderr);
    return outcome.exitStatus;
}

} // namespace

int main(int argc, char *argv[])
{
    // First of all: --help and --version need no display, and a mistyped option must not start
    // a copy the user did not mean to.
    QStringList arguments;
    for (int index = 0; index < argc; ++index) {
        arguments.append(QString::fromLocal8Bit(argv[index]));
    }
    const CommandLine::Request request =
        CommandLine(QStringLiteral(BRISKLET_VERSION)).parse(arguments);
    if (request.exitStatus || request.hooks != CommandLine::Hooks::none ||
        !PlatformChoice::hasGraphicalSession(PlatformChoice::Environment::current())) {
        return runPrinting(argc, argv, arguments);
    }
    // Must be decided before the QApplication picks its platform plugin.
    PlatformChoice::apply();

    // Qt sees only the program name: the options are ours, read above, and Qt's own (-platform,
    // -style, ...) are not offered.
    int qtArgc = argc > 0 ? 1 : 0;
    QApplication app(qtArgc, argv);
    // The generic data location is unaffected by the name (the application-specific one would
    // add it); the name only labels the process for the desktop and the lock file.
    QCoreApplication::setApplicationName(QStringLiteral("Brisklet"));
    // The installed desktop entry: how a Wayland compositor or a task list finds our name and
    // icon for the windows.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.brisklet.Brisklet"));
    // The desktop's language, before any text is set on a widget.
    Translations translations;
    translations.install(app);

    // Every way out ends the event loop, so that the termination sequence runs: the desktop
    // session's SIGTERM, a terminal's SIGINT, SIGHUP at logout. Not through quit(), which
    // closes the windows first and so may ask about unsaved activities: nobody may be there to
    // answer, and the session would wait on it.
    TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &TerminationSignals::received, &app,
                     [] { QCoreApplication::exit(0); });

    // Before the store exists: a second copy must not touch the state file or the port.
    SingleInstance instance(SingleInstance::defaultRuntimeFolder());
    if (instance.acquire(instanceRequest(request.window)) == SingleInstance::Role::secondary) {
        return 0;
    }

    const SystemClock clock;
    QtSoundOutput soundOutput;
    PluginModule statisticsModule(QStringLiteral("brisklet-statistics.so"),
                                  PluginModule::defaultFolders());
    AppDelegate delegate(
        {applicationDataFolder(), QDir::homePath(), clock, QTimeZone::systemTimeZone(), soundOutput,
         // The buses are connected to once the server listens.
         [] { return DoNotDisturb::Sources::desktop(); },
         [] { return QDBusConnection::sessionBus(); }, &statisticsModule,
         QProcessEnvironment::systemEnvironment(),
         RuntimeFolder::location(qEnvironmentVariable("XDG_RUNTIME_DIR"), QDir::homePath())});
    QObject::connect(&instance, &SingleInstance::requested, &delegate,
                     [&delegate](SingleInstance::Request later) { answer(delegate, later); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate,
                     &AppDelegate::applicationWillTerminate);

    delegate.applicationDidFinishLaunching();
    if (request.window != CommandLine::Window::none) {
        answer(delegate, instanceRequest(request.window));
    }
    const int status = app.exec();
    // Runs only if the loop ended without aboutToQuit; the sequence itself runs once.
    delegate.applicationWillTerminate();
    return status;
}
