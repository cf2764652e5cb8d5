/*
 * Carries out a hook action and reports, as text and exit status, whether the agents ended up as
 * asked. run() lets the installer act first and reads the status afterwards, so the verdict rests
 * on the state found as well as on the errors of the action. statusLine() writes one line for each
 * agent, while the errors go into a text of their own.
 */
#include "agents/HookCommands.h"

#include <QCoreApplication>
#include <QDir>

QString HookCommands::statusLine(const Agent &agent, const AgentStatus &status)
{
    using Connection = AgentStatus::Connection;
    using Trust = AgentStatus::Trust;
    QStringList parts;
    switch (status.connection()) {
    case Connection::notDetected:
        parts << tr("not found");
        break;
    case Connection::disconnected:
        parts << tr("detected") << tr("not connected");
        break;
    case Connection::outdated:
        parts << tr("detected") << tr("needs reinstall");
        break;
    case Connection::connected:
        parts << tr("detected") << tr("connected");
        break;
    }
    if (!status.error.isEmpty()) {
        parts << status.error;
    }
    switch (status.trust) {
    case Trust::notApplicable:
        break;
    case Trust::trusted:
        parts << tr("trusted in %1").arg(agent.name());
        break;
    // A trust record that cannot be read leads to the same advice as a missing or outdated one.
    case Trust::unknown:
    case Trust::untrusted:
    case Trust::trustedForOlderCommand:
        parts << tr("not trusted yet: open %1 and run /hooks").arg(agent.name());
        break;
    }
    if (status.detected && !status.trustNote.isEmpty()) {
        parts << status.trustNote;
    }
    return agent.name() + QStringLiteral(": ") + parts.join(QStringLiteral(", ")) +
           QStringLiteral(" (") + QDir::toNativeSeparators(agent.configPath()) + QLatin1Char(')');
}

HookCommands::Outcome HookCommands::run(Action action, const HookInstaller &installer)
{
    Outcome outcome;
    QStringList errors;
    // Any other action changes nothing and goes straight to the status.
    if (action == Action::install) {
        errors = installer.install().errors;
    } else if (action == Action::uninstall) {
        errors = installer.uninstall().errors;
    }
    const HookInstaller::Status status = installer.status();
    bool asAsked = errors.isEmpty();
    for (const auto &agent : installer.agents()) {
        const AgentStatus agentStatus = status.of(agent->id());
        outcome.output += statusLine(*agent, agentStatus) + QLatin1Char('\n');
        const AgentStatus::Connection connection = agentStatus.connection();
        // An agent that is not there gets its line but cannot fail the run: with none detected and
        // no errors, the exit status is 0.
        if (connection == AgentStatus::Connection::notDetected) {
            continue;
        }
        // One agent in the wrong state is enough to fail the run. After an uninstall, the error
        // test keeps a file that could not be inspected from passing as cleared; otherwise an
        // outdated entry fails too, even when only the status was asked for.
        asAsked = asAsked && (action == Action::uninstall
                                  ? !agentStatus.installed && agentStatus.error.isEmpty()
                                  : connection == AgentStatus::Connection::connected);
    }
    for (const QString &error : std::as_const(errors)) {
        outcome.error += error + QLatin1Char('\n');
    }
    outcome.exitStatus = asAsked ? 0 : 1;
    return outcome;
}
