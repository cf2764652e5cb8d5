#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <optional>

/// The program's options, read before anything else starts: no display, lock or state file is
/// needed to print the help or the version, or to refuse an option nobody knows.
///
/// Every option lives here, in the one parser; a new one is a member, a line in the constructor
/// and a field of Request.
class CommandLine
{
public:
    /// A window the user asked for; none opens only what a plain start opens.
    enum class Window
    {
        none,
        settings,
        statistics,
    };

    /// What to do with the agents' hooks, instead of starting the application.
    enum class Hooks
    {
        none,
        install,
        uninstall,
        status,
    };

    /// What this start of the program is asked to do.
    struct Request
    {
        /// Set when the program ends at once with this status, after printing what is below.
        std::optional<int> exitStatus;
        /// Printed on standard output (the help, the version).
        QString output;
        /// Printed on standard error (what was wrong with the command line).
        QString error;
        Window window = Window::none;
        Hooks hooks = Hooks::none;
    };

    /// The exit status of a command line that cannot be understood, as getopt programs use.
    static constexpr int usageStatus = 2;

    explicit CommandLine(QString version);

    /// Reads `arguments` (the program's name first, as argv holds it).
    Request parse(const QStringList &arguments);

private:
    QString helpText(const QString &programName) const;

    QString m_version;
    QCommandLineParser m_parser;
    QCommandLineOption m_help;
    QCommandLineOption m_showVersion;
    QCommandLineOption m_settings;
    QCommandLineOption m_statistics;
    QCommandLineOption m_installHooks;
    QCommandLineOption m_uninstallHooks;
    QCommandLineOption m_hookStatus;
};
