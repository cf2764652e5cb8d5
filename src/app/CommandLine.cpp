/*
 * Turns the argument list into a Request that either ends the program, with a status and a text to
 * print, or names a window to open or a hook action to run. The constructor registers the options
 * with one parser, and parse() then asks that parser what was given. Its checks run in a fixed
 * order: parser errors, help, version, stray arguments, forbidden combinations, and last the
 * window and hook fields. Printing and exiting are left to the caller.
 */
#include "app/CommandLine.h"

#include <QCoreApplication>
#include <QFileInfo>

CommandLine::CommandLine(QString version)
    : m_version(std::move(version)),
      m_help({QStringLiteral("h"), QStringLiteral("help")},
             QCoreApplication::translate("CommandLine", "Show this help and exit.")),
      m_showVersion({QStringLiteral("v"), QStringLiteral("version")},
                    QCoreApplication::translate("CommandLine", "Show the version and exit.")),
      m_settings(QStringLiteral("settings"),
                 QCoreApplication::translate(
                     "CommandLine", "Open the Settings window (in the running Brisklet, or "
                                    "start Brisklet with it).")),
      m_statistics(QStringLiteral("statistics"),
                   QCoreApplication::translate(
                       "CommandLine", "Open the Statistics window (in the running Brisklet, or "
                                      "start Brisklet with it).")),
      m_installHooks(QStringLiteral("install-hooks"),
                     QCoreApplication::translate(
                         "CommandLine", "Connect every agent found here to Brisklet, print each "
                                        "agent's state and exit (0: all of them connected).")),
      m_uninstallHooks(QStringLiteral("uninstall-hooks"),
                       QCoreApplication::translate(
                           "CommandLine", "Remove Brisklet's hooks from every agent, print each "
                                          "agent's state and exit.")),
      m_hookStatus(QStringLiteral("hook-status"),
                   QCoreApplication::translate(
                       "CommandLine", "Print one line per agent (found, connected, trusted) and "
                                      "exit (0: every agent found is connected)."))
{
    m_parser.setApplicationDescription(QCoreApplication::translate(
        "CommandLine", "Brisklet turns the time an AI coding agent works into short activities.\n"
                       "It lives in the tray; a second start opens the running copy."));
    // "-abc" is one unknown option, not three short ones nobody asked for.
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // The parser keeps copies; the members stay as the handles that parse() gives to isSet(),
    // which looks an option up by name. The order here is also the order of the options in the
    // help text.
    m_parser.addOption(m_help);
    m_parser.addOption(m_showVersion);
    m_parser.addOption(m_settings);
    m_parser.addOption(m_statistics);
    m_parser.addOption(m_installHooks);
    m_parser.addOption(m_uninstallHooks);
    m_parser.addOption(m_hookStatus);
}

CommandLine::Request CommandLine::parse(const QStringList &arguments)
{
    // The first argument may be a path: "/usr/bin/brisklet" is shown as "brisklet" in the usage
    // line and in errors.
    const QString programName = arguments.isEmpty() ? QStringLiteral("brisklet")
                                                    : QFileInfo(arguments.constFirst()).fileName();
    Request request;
    // Fills the shared request and returns it. The window and hook fields are set only after the
    // last possible refusal, so a refused request holds none of either.
    const auto refuse = [&](const QString &reason) {
        request.exitStatus = usageStatus;
        request.error =
            programName + QStringLiteral(": ") + reason + QLatin1Char('\n') +
            QCoreApplication::translate("CommandLine", "Try '%1 --help' for the options.")
                .arg(programName) +
            QLatin1Char('\n');
        return request;
    };
    // parse() reports a failure to us, where QCommandLineParser::process() would print and exit by
    // itself. It comes before the help check, so "--bogus --help" is refused with status 2.
    if (!m_parser.parse(arguments)) {
        return refuse(m_parser.errorText());
    }
    // Help wins over the version and over the checks below: "--help extra" still prints the help
    // with status 0.
    if (m_parser.isSet(m_help)) {
        request.exitStatus = 0;
        request.output = helpText(programName);
        return request;
    }
    if (m_parser.isSet(m_showVersion)) {
        request.exitStatus = 0;
        request.output = QStringLiteral("Brisklet ") + m_version + QLatin1Char('\n');
        return request;
    }
    if (!m_parser.positionalArguments().isEmpty()) {
        return refuse(QCoreApplication::translate("CommandLine", "Unexpected argument '%1'.")
                          .arg(m_parser.positionalArguments().constFirst()));
    }
    if (m_parser.isSet(m_settings) && m_parser.isSet(m_statistics)) {
        return refuse(QCoreApplication::translate(
            "CommandLine", "--settings and --statistics cannot be used together."));
    }
    // Counts the hook options given. "--install-hooks --hook-status" makes 2 and is refused;
    // "--hook-status --settings" makes 1 but comes with a window and is refused too;
    // "--hook-status" alone passes.
    const int hookActions = int(m_parser.isSet(m_installHooks)) +
                            int(m_parser.isSet(m_uninstallHooks)) +
                            int(m_parser.isSet(m_hookStatus));
    if (hookActions > 1 ||
        (hookActions == 1 && (m_parser.isSet(m_settings) || m_parser.isSet(m_statistics)))) {
        return refuse(QCoreApplication::translate(
            "CommandLine", "--install-hooks, --uninstall-hooks and --hook-status cannot be used "
                           "together or with a window."));
    }
    // At most one hook option is left here, so the order of the branches decides nothing.
    // exitStatus stays unset: the caller has to look at hooks to know there is an action to run.
    if (m_parser.isSet(m_installHooks)) {
        request.hooks = Hooks::install;
    } else if (m_parser.isSet(m_uninstallHooks)) {
        request.hooks = Hooks::uninstall;
    } else if (m_parser.isSet(m_hookStatus)) {
        request.hooks = Hooks::status;
    }
    if (m_parser.isSet(m_settings)) {
        request.window = Window::settings;
    } else if (m_parser.isSet(m_statistics)) {
        request.window = Window::statistics;
    }
    return request;
}

QString CommandLine::helpText(const QString &programName) const
{
    // The parser is read before the application object exists, and without one Qt writes a
    // placeholder where the program's name goes: the usage line is ours, the rest Qt's.
    const QString text = m_parser.helpText();
    // Cuts Qt's text at its first line break and keeps the break, so only Qt's own usage line is
    // replaced.
    return QCoreApplication::translate("CommandLine", "Usage: %1 [options]").arg(programName) +
           text.mid(text.indexOf(QLatin1Char('\n')));
}
