/*
 * Puts temporary home folders into known states, lets HookCommands::run act on them through a
 * HookInstaller, and checks the exit status, error text and output that come back. The table test
 * crosses the state of two agents with the action asked for, while the second test pins the
 * wording of single lines. In both, the order is the same: make the agents' configuration folders,
 * since a folder is what makes an agent count as found, then install, then disturb a file, then
 * run. Each row has its own temporary directory, so no state passes from one to the next.
 */
#include "FileBytes.h"
#include "agents/HookCommands.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// The command line's --install-hooks, --uninstall-hooks and --hook-status on a home of its own:
// one line per agent, and an exit status that says whether every agent found ended as asked.

Q_DECLARE_METATYPE(HookCommands::Action)

class HookCommandsTest : public QObject
{
    Q_OBJECT

private slots:
    void exitStatusSaysWhetherEveryAgentEndedAsAsked_data();
    void exitStatusSaysWhetherEveryAgentEndedAsAsked();
    void statusLines();
};

void HookCommandsTest::exitStatusSaysWhetherEveryAgentEndedAsAsked_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<HookCommands::Action>("action");
    QTest::addColumn<int>("exitStatus");
    QTest::addColumn<bool>("errors");
    using A = HookCommands::Action;
    // With no agent folder in the home there is nothing that could end otherwise than asked, so
    // status and install both exit with 0.
    QTest::newRow("no agent, status") << "none" << A::status << 0 << false;
    QTest::newRow("no agent, install") << "none" << A::install << 0 << false;
    // Status exits with 1 here although nothing failed, hence no error text. The next row starts
    // from the same state and exits with 0, because install itself connects the agents.
    QTest::newRow("found, not connected") << "found" << A::status << 1 << false;
    QTest::newRow("found, install") << "found" << A::install << 0 << false;
    QTest::newRow("connected, status") << "connected" << A::status << 0 << false;
    // The hooks are there but run the script under other/Brisklet, so for the installer on
    // data/Brisklet they do not count as connected.
    QTest::newRow("another install's entries") << "elsewhere" << A::status << 1 << false;
    QTest::newRow("connected, uninstall") << "connected" << A::uninstall << 0 << false;
    QTest::newRow("unreadable, install") << "unreadable" << A::install << 1 << true;
    QTest::newRow("unreadable, uninstall") << "unreadable" << A::uninstall << 1 << true;
}

void HookCommandsTest::exitStatusSaysWhetherEveryAgentEndedAsAsked()
{
    QFETCH(QString, setup);
    QFETCH(HookCommands::Action, action);
    QFETCH(int, exitStatus);
    QFETCH(bool, errors);
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("home"));
    const HookInstaller installer(home, dir.filePath(QStringLiteral("data/Brisklet")));
    QVERIFY(QDir().mkpath(home));
    if (setup != QLatin1String("none")) {
        // Two agents, so that one agent's state cannot stand for all.
        QVERIFY(QDir().mkpath(installer.agent(AgentId::claudeCode).configFolder()));
        QVERIFY(QDir().mkpath(installer.agent(AgentId::openCode).configFolder()));
    }
    if (setup == QLatin1String("connected")) {
        QVERIFY(installer.install().errors.isEmpty());
    } else if (setup == QLatin1String("elsewhere")) {
        QVERIFY(installer.install().errors.isEmpty());
        QVERIFY(HookInstaller(home, dir.filePath(QStringLiteral("other/Brisklet")))
                    .install()
                    .errors.isEmpty());
    } else if (setup == QLatin1String("unreadable")) {
        QVERIFY(installer.install().errors.isEmpty());
        // Only Claude Code's file is damaged, OpenCode's stays as installed: one agent that fails
        // is enough for exit status 1.
        QVERIFY(writeBytes(installer.configPath(AgentId::claudeCode), "{ not json"));
    }
    const HookCommands::Outcome outcome = HookCommands::run(action, installer);
    QCOMPARE(outcome.exitStatus, exitStatus);
    QCOMPARE(!outcome.error.isEmpty(), errors);
    // The count is of the agents the installer knows, not of those found, so the output keeps one
    // line per agent even when none is there or one failed.
    QCOMPARE(outcome.output.count(u'\n'), qsizetype(installer.agents().size()));
}

void HookCommandsTest::statusLines()
{
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("home"));
    const HookInstaller installer(home, dir.filePath(QStringLiteral("data/Brisklet")));
    for (const AgentId id : {AgentId::codex, AgentId::geminiCli, AgentId::copilotCli}) {
        QVERIFY(QDir().mkpath(installer.agent(id).configFolder()));
    }
    QVERIFY(installer.install().errors.isEmpty());
    // The folder stays when the file goes, which gives the state "detected, not connected"
    // expected in the fourth line.
    QVERIFY(QFile::remove(installer.configPath(AgentId::copilotCli)));
    const QStringList lines =
        HookCommands::run(HookCommands::Action::status, installer).output.split(u'\n');
    const auto path = [&](AgentId id) {
        return QStringLiteral(" (") + installer.configPath(id) + QLatin1Char(')');
    };
    // Claude Code got no folder above, yet it has a line with the path its file would have. The
    // fixed indexes also pin the order of the agents.
    QCOMPARE(lines.at(0), QStringLiteral("Claude Code: not found") + path(AgentId::claudeCode));
    QCOMPARE(lines.at(1),
             QStringLiteral("Codex: detected, connected, not trusted yet: open Codex and run "
                            "/hooks") +
                 path(AgentId::codex));
    QVERIFY2(lines.at(2).startsWith("Gemini CLI: detected, connected, Gemini CLI asks once per "
                                    "folder whether to trust it"),
             qPrintable(lines.at(2)));
    QCOMPARE(lines.at(3),
             QStringLiteral("Copilot CLI: detected, not connected") + path(AgentId::copilotCli));
}

QTEST_GUILESS_MAIN(HookCommandsTest)
#include "tst_hookcommands.moc"
