/*
 * Writes, removes and checks a hook file that is owned whole: install() and status() both take the
 * expected bytes from content(), so once a subclass generates something different, an existing
 * file stops being current until the next install.
 */
#include "agents/OwnFileAgent.h"

#include "agents/AgentConfigFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

Agent::Outcome OwnFileAgent::install(const HookCommand &command) const
{
    const QByteArray bytes = content(command);
    Outcome outcome;
    // The callback ignores the bytes already there, so a reinstall replaces hand edits too.
    outcome.error = AgentConfigFile::update(
        configPath(), AgentConfigFile::WhenMissing::create,
        [&](const std::optional<QByteArray> &, QString *) { return std::optional(bytes); },
        beforeReplace());
    outcome.handled = outcome.error.isEmpty();
    return outcome;
}

Agent::Outcome OwnFileAgent::uninstall() const
{
    Outcome outcome;
    const QString path = configPath();
    // exists() follows links and is false for a dangling one; the second test lets that link be
    // removed as well.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
        return outcome;
    }
    QFile file(path);
    if (!file.remove()) {
        outcome.error = QCoreApplication::translate("OwnFileAgent", "cannot remove %1: %2")
                            .arg(path, file.errorString());
        return outcome;
    }
    outcome.handled = true;
    return outcome;
}

AgentStatus OwnFileAgent::status(const HookCommand &command) const
{
    AgentStatus status = freshStatus();
    if (!status.detected) {
        return status;
    }
    const auto bytes = AgentConfigFile::read(configPath(), &status.error);
    // Any file of ours in its place counts as installed; only the one an install writes now
    // is current.
    status.installed = !bytes || bytes->has_value();
    // An unreadable file is therefore installed but not current.
    status.current = bytes && bytes->has_value() && **bytes == content(command);
    return status;
}
