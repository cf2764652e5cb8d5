#include "agents/HookInstaller.h"

#include "agents/ClaudeCodeAgent.h"
#include "agents/CodexAgent.h"
#include "agents/CopilotCliAgent.h"
#include "agents/GeminiCliAgent.h"
#include "agents/HookEntries.h"
#include "agents/OpenCodeAgent.h"
#include "agents/QwenCodeAgent.h"
#include "model/AtomicWriter.h"
#include "model/DataFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QList>
#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace {

// Read when the error is made: the translation is installed after this file's statics.
QString scriptProblem(const QString &reason)
{
    return QCoreApplication::translate("HookInstaller", "companion script: %1").arg(reason);
}

const QFileDevice::Permissions scriptMode =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
    QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser | QFileDevice::ReadGroup |
    QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
const HookEntries::EventKeys claudeKeys{QStringLiteral("UserPromptSubmit"), QStringLiteral("Stop")};

// The script both agents run, as '<script>' start or stop. It reads the token and the address
// from the endpoint file beside it (owner only), so neither is ever on a command line; -q keeps
// the user's ~/.curlrc out and --noproxy any proxy the agent's environment names. It drains its
// standard input before it exits: the agents write the event's JSON there, and a hook that exits
// without reading makes that write fail as soon as the prompt is larger than a pipe holds.
// A second at most per request: a turn runs two hooks, and a Brisklet that takes the connection
// but never answers must not slow a turn by more than two seconds.
constexpr char builtInScriptText[] =
    "#!/bin/sh\n"
    "case \"$1\" in start | stop) ;; *) exit 0 ;; esac\n"
    "curl -q --noproxy '*' -K \"${0%/*}/hook-endpoint.conf\" -sX POST \\\n"
    "  --connect-timeout 1 --max-time 1 \"http://127.0.0.1/event/$1\" >/dev/null 2>&1\n"
    "[ -t 0 ] || cat >/dev/null\n"
    "exit 0";

// Characters that some shell an agent may run the command with (sh, dash, bash, zsh, fish,
// tcsh) would not read literally even inside single quotes: the quote itself, the backslash
// (fish), the history mark (tcsh), and line breaks or other control characters.
QChar unsafeInHookCommand(const QString &text)
{
    for (const QChar c : text) {
        if (c == QLatin1Char('\'') || c == QLatin1Char('\\') || c == QLatin1Char('!') ||
            c.unicode() < 0x20 || c.unicode() == 0x7f) {
            return c;
        }
    }
    return {};
}

} // namespace

HookInstaller::HookInstaller(QString homePath, QString appFolderPath,
                             QProcessEnvironment environment)
    : m_homePath(std::move(homePath)), m_appFolderPath(std::move(appFolderPath))
{
    const AgentPlaces places{m_homePath, std::move(environment)};
    m_agents.push_back(std::make_unique<ClaudeCodeAgent>(places));
    m_agents.push_back(std::make_unique<CodexAgent>(places));
    m_agents.push_back(std::make_unique<GeminiCliAgent>(places));
    m_agents.push_back(std::make_unique<CopilotCliAgent>(places));
    m_agents.push_back(std::make_unique<OpenCodeAgent>(places));
    m_agents.push_back(std::make_unique<QwenCodeAgent>(places));
}

HookInstaller::~HookInstaller() = default;

HookInstaller::AgentStatus HookInstaller::Status::of(AgentId agent) const
{
    for (const AgentStatus &status : agents) {
        if (status.agent == agent) {
            return status;
        }
    }
    return {};
}

const Agent &HookInstaller::agent(AgentId id) const
{
    for (const auto &agent : m_agents) {
        if (agent->id() == id) {
            return *agent;
        }
    }
    return *m_agents.front(); // every id has its agent
}

bool HookInstaller::isAnyAgentDetected() const
{
    return std::any_of(m_agents.begin(), m_agents.end(),
                       [](const auto &agent) { return agent->isDetected(); });
}

QStringList HookInstaller::watchedFiles() const
{
    QStringList files;
    for (const auto &agent : m_agents) {
        files << agent->configPath() << agent->otherWatchedFiles();
    }
    return files;
}

QString HookInstaller::scriptPath() const
{
    return m_appFolderPath + QLatin1Char('/') + HookEntries::ownershipMarker;
}

void HookInstaller::setBeforeReplaceHook(BeforeReplaceHook hook)
{
    for (const auto &agent : m_agents) {
        agent->setBeforeReplaceHook(hook);
    }
}

HookCommand HookInstaller::hookCommand() const
{
    const QString script = scriptPath();
    return {script, [=](const QString &event) { return commandLine(event, script); }};
}

QString HookInstaller::commandLine(const QString &event) const
{
    return commandLine(event, scriptPath());
}

QString HookInstaller::commandLine(const QString &event, const QString &scriptPath)
{
    // The same words in every shell: the path in single quotes (scriptPathProblem() refuses
    // what would not stay literal there) and the event as a plain word.
    return QLatin1Char('\'') + scriptPath + QStringLiteral("' ") + event;
}

QString HookInstaller::scriptPathProblem(const QString &scriptPath)
{
    const QChar bad = unsafeInHookCommand(scriptPath);
    if (bad.isNull()) {
        return {};
    }
    const QString shown = bad.unicode() < 0x20 || bad.unicode() == 0x7f
                              ? QCoreApplication::translate("HookInstaller", "a control character")
                              : QStringLiteral("\u201C%1\u201D").arg(bad);
    return QCoreApplication::translate(
               "HookInstaller",
               "the path %1 holds %2, which not every shell an agent may use reads "
               "literally; the hooks were not installed")
        .arg(QDir::toNativeSeparators(scriptPath), shown);
}

QByteArray HookInstaller::builtInScript()
{
    return QByteArray(builtInScriptText);
}

QByteArray HookInstaller::scriptText()
{
    QFile resource(QStringLiteral(":/scripts/brisklet-hook.sh"));
    if (!resource.open(QIODevice::ReadOnly)) {
        return builtInScript();
    }
    const QByteArray bytes = resource.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (resource.error() != QFileDevice::NoError || decoder.hasError()) {
        return builtInScript();
    }
    return text.toUtf8();
}

bool HookInstaller::isApplicationEntry(const QJsonValue &entry)
{
    return HookEntries::isApplicationEntry(entry);
}

QJsonObject HookInstaller::addingTransform(QJsonObject top, const QString &scriptPath)
{
    const HookCommand command{scriptPath,
                              [&](const QString &event) { return commandLine(event, scriptPath); }};
    return HookEntries::adding(std::move(top), claudeKeys, command);
}

QJsonObject HookInstaller::removingTransform(QJsonObject top)
{
    return HookEntries::removing(std::move(top));
}

void HookInstaller::writeScript(Result &result) const
{
    QDir().mkpath(m_appFolderPath); // a failure shows in the write that follows
    const QByteArray text = scriptText();
    {
        // Already in place, byte for byte and with its mode: nothing to replace.
        QFile existing(scriptPath());
        const QFileInfo info(scriptPath());
        if (info.isFile() && !info.isSymLink() && info.permissions() == scriptMode &&
            existing.open(QIODevice::ReadOnly) && existing.readAll() == text) {
            return;
        }
    }
    // The mode goes on the temporary file: an agent may run the script the moment it is in
    // place, and must never find it without its execute bits.
    const QString error = AtomicWriter::write(scriptPath(), text, scriptMode);
    if (!error.isEmpty()) {
        result.errors.append(scriptProblem(error));
    }
}

HookInstaller::Result HookInstaller::install() const
{
    Result result;
    // The agents run whatever stands at the script's path: never point them into a folder that
    // another user controls, nor at a path that would depend on where the agent happens to run.
    if (m_appFolderPath.isEmpty()) {
        result.errors.append(scriptProblem(QCoreApplication::translate(
            "HookInstaller", "there is no data folder to keep it in; the hooks "
                             "were not installed")));
        return result;
    }
    const QString unsafe = scriptPathProblem(scriptPath());
    if (!unsafe.isEmpty()) {
        result.errors.append(scriptProblem(unsafe));
        return result;
    }
    if (DataFolder::prepare(m_appFolderPath) == DataFolder::Status::foreign) {
        result.errors.append(scriptProblem(
            QCoreApplication::translate("HookInstaller",
                                        "%1 belongs to another user; the hooks were not installed")
                .arg(QDir::toNativeSeparators(m_appFolderPath))));
        return result;
    }
    writeScript(result);
    const HookCommand command = hookCommand();
    for (const auto &agent : m_agents) {
        if (!agent->isDetected()) {
            continue;
        }
        const Agent::Outcome outcome = agent->install(command);
        if (!outcome.handled) {
            result.errors.append(agent->name() + QStringLiteral(": ") + outcome.error);
            continue;
        }
        result.updated.append(agent->id());
        if (outcome.trustRequired) {
            result.trustRequired.append(agent->id());
        }
    }
    return result;
}

HookInstaller::Result HookInstaller::uninstall() const
{
    Result result;
    for (const auto &agent : m_agents) {
        const Agent::Outcome outcome = agent->uninstall();
        if (outcome.handled) {
            result.updated.append(agent->id());
        } else if (!outcome.error.isEmpty()) {
            result.errors.append(QFileInfo(agent->configPath()).fileName() + QStringLiteral(": ") +
                                 outcome.error);
        }
    }
    return result;
}

HookInstaller::Status HookInstaller::status() const
{
    const HookCommand command = hookCommand();
    Status status;
    for (const auto &agent : m_agents) {
        status.agents.append(agent->status(command));
    }
    return status;
}
