/*
 * Checks when the "Reconnect agents" action is offered and that triggering it repairs the agents'
 * files. The rule is first tested alone, on made-up agent states. The other tests use a temporary
 * home with real files: they install, damage or remove an agent's file, wait for the offer to
 * appear by itself, trigger it and look at the result. Waiting is needed only for the appearance;
 * once triggered, the offer must be gone by the time the call returns.
 */
#include "AgentHome.h"
#include "FileBytes.h"
#include "SettingsFixture.h"
#include "app/AgentReconnectOffer.h"

#include <QAction>
#include <QSignalSpy>
#include <QTest>

// "Reconnect agents": offered while a detected agent is not connected after an install was once
// made, noticed when an agent rewrites its file, and gone once the reconnect has run.

class ReconnectOfferTest : public QObject
{
    Q_OBJECT

private slots:
    void offerFollowsTheFacts_data();
    void offerFollowsTheFacts();
    void agentDroppingOurEntriesIsNoticedAndReconnected();
    void aFileOfOurOwnRemovedIsNoticedAndReconnected();
};

void ReconnectOfferTest::offerFollowsTheFacts_data()
{
    using Connection = HookInstaller::AgentStatus::Connection;
    QTest::addColumn<bool>("installedOnce");
    QTest::addColumn<int>("claudeCode");
    QTest::addColumn<int>("codex");
    QTest::addColumn<bool>("offered");
    // Connections are stored as int, a type the test columns handle directly, and are turned back
    // into the enum when the row runs.
    const auto row = [](const char *name, bool once, Connection claude, Connection codex,
                        bool offered) {
        QTest::newRow(name) << once << int(claude) << int(codex) << offered;
    };
    row("never installed", false, Connection::disconnected, Connection::disconnected, false);
    row("both connected", true, Connection::connected, Connection::connected, false);
    row("no agent at all", true, Connection::notDetected, Connection::notDetected, false);
    // An absent agent does not count as disconnected, otherwise users of a single agent would be
    // offered a reconnect for good.
    row("one connected, the other absent", true, Connection::connected, Connection::notDetected,
        false);
    row("Claude Code stripped", true, Connection::disconnected, Connection::connected, true);
    // An outdated connection counts as needing a reconnect, even though entries are present.
    row("Codex stale", true, Connection::connected, Connection::outdated, true);
    row("agent added after the install", true, Connection::connected, Connection::disconnected,
        true);
}

void ReconnectOfferTest::offerFollowsTheFacts()
{
    QFETCH(bool, installedOnce);
    QFETCH(int, claudeCode);
    QFETCH(int, codex);
    QFETCH(bool, offered);
    using Connection = HookInstaller::AgentStatus::Connection;
    // Builds the flags from which `connection` derives its value: disconnected is detected only,
    // outdated adds installed, and connected adds current as well.
    const auto status = [](AgentId id, int connection) {
        HookInstaller::AgentStatus agent;
        agent.agent = id;
        agent.detected = Connection(connection) != Connection::notDetected;
        agent.installed = Connection(connection) == Connection::connected ||
                          Connection(connection) == Connection::outdated;
        agent.current = Connection(connection) == Connection::connected;
        return agent;
    };
    const HookInstaller::Status facts{
        {status(AgentId::claudeCode, claudeCode), status(AgentId::codex, codex)}};
    // Confirms that the flags give back the connection named in the row. Otherwise the last check
    // could pass on a different state from the one meant.
    QCOMPARE(int(facts.of(AgentId::claudeCode).connection()), claudeCode);
    QCOMPARE(int(facts.of(AgentId::codex).connection()), codex);
    QCOMPARE(AgentReconnectOffer::shouldOffer(installedOnce, facts), offered);
}

// Takes one offer through several losses in a row: entries removed, a second agent added, and
// entries in an older form. Each repair has to leave the offer able to notice the next change.
void ReconnectOfferTest::agentDroppingOurEntriesIsNoticedAndReconnected()
{
    SettingsFixture fixture;
    AgentHome::addAgent(fixture.homeFolder(), ".claude");
    AgentReconnectOffer offer(fixture.installer);
    QCOMPARE(offer.action()->text(), QStringLiteral("Reconnect agents"));
    // Present but never installed: nothing to reconnect.
    QVERIFY(!offer.isOffered());
    QVERIFY(!offer.action()->isVisible());

    fixture.installer.install();
    // Evaluated at once after the install, so the check below does not depend on when the file
    // change is noticed.
    offer.reevaluate();
    QVERIFY(!offer.isOffered());

    // Claude Code rewrites its settings without our entries: the offer appears on its own.
    QSignalSpy changes(&offer, &AgentReconnectOffer::offeredChanged);
    QVERIFY(AgentHome::strip(fixture.installer.configPath(AgentId::claudeCode)));
    // The change is noticed through the event loop, so this polls instead of checking once.
    QTRY_VERIFY(offer.isOffered());
    QVERIFY(offer.action()->isVisible());
    QCOMPARE(changes.size(), 1);

    offer.action()->trigger();
    QVERIFY(!offer.isOffered());
    QVERIFY(!offer.action()->isVisible());
    QCOMPARE(fixture.installer.status().of(AgentId::claudeCode).connection(),
             HookInstaller::AgentStatus::Connection::connected);

    // Codex appears later, without our entries: that too is offered.
    AgentHome::addAgent(fixture.homeFolder(), ".codex");
    // The earlier install still counts for an agent that appears later, so no new install is
    // needed before the offer.
    QTRY_VERIFY(offer.isOffered());
    offer.action()->trigger();
    QVERIFY(!offer.isOffered());

    // Entries an earlier version wrote, with the token in the command: offered, and replaced.
    QVERIFY(AgentHome::writeEarlierForm(fixture.installer,
                                        fixture.installer.configPath(AgentId::claudeCode)));
    QTRY_VERIFY(offer.isOffered());
    offer.action()->trigger();
    QVERIFY(!offer.isOffered());
    // A repair that only added the current entries would leave the older ones, and this text with
    // them, in the file.
    QVERIFY(
        !readBytes(fixture.installer.configPath(AgentId::claudeCode)).contains("BRISKLET_TOKEN"));
}

// Here the configured path is a file the installer creates whole, so the loss is a missing file
// rather than changed contents.
void ReconnectOfferTest::aFileOfOurOwnRemovedIsNoticedAndReconnected()
{
    SettingsFixture fixture;
    AgentHome::addAgent(fixture.homeFolder(), ".config/opencode");
    fixture.installer.install();
    // Created after the install this time, so its first state comes from what is already on disk,
    // without a call to `reevaluate`.
    AgentReconnectOffer offer(fixture.installer);
    QVERIFY(!offer.isOffered());
    // The user cleans OpenCode's plugin folder: Brisklet's plugin goes with it.
    const QString plugin = fixture.installer.configPath(AgentId::openCode);
    QVERIFY(QFile::remove(plugin));
    QTRY_VERIFY(offer.isOffered());
    offer.action()->trigger();
    QVERIFY(!offer.isOffered());
    // The trigger must write the file again, not merely withdraw the offer.
    QVERIFY(QFile::exists(plugin));
}

QTEST_MAIN(ReconnectOfferTest)
#include "tst_ui_reconnectoffer.moc"
