/*
 * Puts agents' configuration files into a chosen condition inside the fixture's home folder, opens
 * the hooks page on them and compares the texts it shows. The helper struct holds the fixture,
 * arranges the files and builds the view on first use, so a test arranges first and asks for the
 * view afterwards. Install and uninstall are clicked on the page itself, while changes made by an
 * agent are imitated by rewriting its file behind the page's back. The final test leaves the
 * agents aside and looks at the port, the last signal and the server problem.
 */
#include "AgentHome.h"
#include "SettingsFixture.h"
#include "views/AgentStatusRow.h"
#include "views/HooksSettingsView.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

// The Hooks tab against a temporary home folder: each agent present or absent, connected,
// stale or stripped, Codex trusting our entries or not; the outcome texts of its buttons; and
// the diagnostics.

namespace {

// Conditions an agent can be put in before the page opens. The last two concern Codex alone, the
// only agent here whose trust is recorded by the helper.
enum class AgentState
{
    absent,
    present,
    connected,
    stale,
    stripped,
    trusted,
    trustedBeforeAChange
};

struct HooksTab
{
    HooksTab()
    {
        // A fixed port gives the diagnostics test a known number to look for. It is stored before
        // any hooks are written or the view is built.
        fixture.store.update([](AppState &state) { state.settings.serverPort = 51900; });
    }

    /// Puts Claude Code (or Codex) into `state`.
    void arrange(bool codex, AgentState state)
    {
        const HookInstaller &installer = fixture.installer;
        // Leaves before the folder is made: a missing folder is what makes an agent count as not
        // found.
        if (state == AgentState::absent) {
            return;
        }
        AgentHome::addAgent(fixture.homeFolder(), codex ? ".codex" : ".claude");
        const QString file = codex ? installer.configPath(AgentId::codex)
                                   : installer.configPath(AgentId::claudeCode);
        switch (state) {
        // An absent agent has already been dealt with above; it is listed so that the switch
        // covers the whole enum. For a present one the folder alone is enough.
        case AgentState::absent:
        case AgentState::present:
            return;
        case AgentState::connected:
            installer.install();
            return;
        case AgentState::stale:
            // Written by an earlier version, with the port and token in the command.
            QVERIFY(AgentHome::writeEarlierForm(installer, file));
            // A failed QVERIFY in this helper marks the test as failed but returns only from the
            // helper, not from the test that called it.
            return;
        case AgentState::stripped:
            // Installs first and then takes the entries out again, so the agent is in the
            // condition of one that was connected and has lost its hooks.
            installer.install();
            QVERIFY(AgentHome::strip(file));
            return;
        case AgentState::trusted:
            // Trust is given to the hooks as they stand in the file, so they have to be installed
            // first.
            installer.install();
            QVERIFY(AgentHome::trustCodex(installer));
            return;
        case AgentState::trustedBeforeAChange:
            // Codex trusts the earlier form of the command here. The caller must still install
            // today's form afterwards; until then the trust isn't out of date.
            QVERIFY(AgentHome::writeEarlierForm(installer, file));
            QVERIFY(AgentHome::trustCodex(installer));
            return;
        }
    }

    // Built only at the first call, so the page's first look at the files comes after the test has
    // arranged them. Later calls return the same view.
    HooksSettingsView &view()
    {
        if (!m_view) {
            // The problem text is handed over as a function and not as a string, so the view gets
            // the current value whenever it asks.
            m_view = std::make_unique<HooksSettingsView>(fixture.store, fixture.engine,
                                                         fixture.installer,
                                                         [this] { return fixture.serverProblem; });
        }
        return *m_view;
    }

    /// The status word at the trailing edge, then the lines below the name.
    static QStringList texts(const AgentStatusRow *row)
    {
        QStringList lines{row->statusLabel()->text()};
        for (const AgentStatusRow::Detail &detail : row->details()) {
            lines << detail.text;
        }
        return lines;
    }

    // Declared before the view, and so destroyed after it: the view works with the store, engine
    // and installer in here, and its callback reads from here too.
    SettingsFixture fixture;

private:
    std::unique_ptr<HooksSettingsView> m_view;
};

// The texts are written out in full, so a changed wording on the page shows up as a failure. Names
// such as connected don't clash with the enum's, because that enum is scoped.
const QString connected = QStringLiteral("Connected");
const QString notConnected = QStringLiteral("Not connected");
const QString reinstall = QStringLiteral("Needs reinstall");
const QString notFound = QStringLiteral("Not found");
const QString trust = QStringLiteral("Open Codex and run /hooks to trust Brisklet's hooks");
const QString trusted = QStringLiteral("Trusted in Codex");

} // namespace

// Lets the enum travel through a test data column. The macro specialises a Qt template and so has
// to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(AgentState)

class HooksSettingsTest : public QObject
{
    Q_OBJECT

private slots:
    void rowsTellEachAgentsConnection_data();
    void rowsTellEachAgentsConnection();
    void rowsAreRereadWhenShownActivatedAndAfterActions();
    void everyAgentIsListedWithItsFileAndTrust();
    void installTexts_data();
    void installTexts();
    void claudeCodeFailureIsItsOwnLine();
    void uninstallWithNothingInstalled();
    void diagnosticsShowPortSignalAndServer();
};

// The five conditions common to both agents are generated for each of them, and the two about
// trust are added for Codex alone, which makes twelve rows.
void HooksSettingsTest::rowsTellEachAgentsConnection_data()
{
    QTest::addColumn<bool>("codex");
    QTest::addColumn<AgentState>("state");
    QTest::addColumn<bool>("detected");
    QTest::addColumn<QStringList>("lines");
    for (const bool codex : {false, true}) {
        const QString agent = codex ? "Codex " : "Claude Code ";
        // Codex asks for trust as soon as our entries are in its file, even stale ones. "Codex
        // connected" thus expects the word Connected and the trust line, while "Claude Code
        // connected" expects the word alone.
        const QStringList untrusted = codex ? QStringList{trust} : QStringList{};
        QTest::newRow(qPrintable(agent + "absent"))
            << codex << AgentState::absent << false << QStringList{notFound};
        QTest::newRow(qPrintable(agent + "present"))
            << codex << AgentState::present << true << QStringList{notConnected};
        QTest::newRow(qPrintable(agent + "connected"))
            << codex << AgentState::connected << true << QStringList{connected} + untrusted;
        QTest::newRow(qPrintable(agent + "stale"))
            << codex << AgentState::stale << true << QStringList{reinstall} + untrusted;
        // There is no trust line even for Codex: with the entries gone, nothing is left to trust.
        QTest::newRow(qPrintable(agent + "stripped"))
            << codex << AgentState::stripped << true << QStringList{notConnected};
    }
    QTest::newRow("Codex trusted")
        << true << AgentState::trusted << true << QStringList{connected, trusted};
    // Connection and trust are judged separately: the new command is in place, so the row says
    // Connected, yet the trust given to the old command doesn't carry over.
    QTest::newRow("Codex trusted before the command changed")
        << true << AgentState::trustedBeforeAChange << true << QStringList{connected, trust};
}

void HooksSettingsTest::rowsTellEachAgentsConnection()
{
    QFETCH(bool, codex);
    QFETCH(AgentState, state);
    QFETCH(bool, detected);
    QFETCH(QStringList, lines);
    HooksTab tab;
    tab.arrange(codex, state);
    // This second step belongs to the condition and has to happen before the view is first asked
    // for, so that the page opens on the finished file.
    if (state == AgentState::trustedBeforeAChange) {
        // Reinstalled in today's form: connected, but Codex trusted the old command.
        tab.fixture.installer.install();
    }
    HooksSettingsView &view = tab.view();
    view.show();
    AgentStatusRow *row = codex ? view.row(AgentId::codex) : view.row(AgentId::claudeCode);
    // The agent that wasn't arranged serves as a control: it must stay undetected and show no
    // details, so one agent's files can't affect the other's row.
    AgentStatusRow *other = codex ? view.row(AgentId::claudeCode) : view.row(AgentId::codex);
    QCOMPARE(row->name(), codex ? QStringLiteral("Codex") : QStringLiteral("Claude Code"));
    QCOMPARE(row->isDetected(), detected);
    QCOMPARE(HooksTab::texts(row), lines);
    // What the row says is what its labels show.
    QCOMPARE(row->detailLabels().size(), lines.size() - 1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QCOMPARE(row->detailLabels().at(i - 1)->text(), lines.at(i));
        QVERIFY(row->detailLabels().at(i - 1)->isVisible());
    }
    // The check of "all is well" only beside a working connection.
    QCOMPARE(row->iconSymbol() == QStringLiteral("checkmark.circle.fill"),
             lines.first() == connected);
    QVERIFY(!other->isDetected());
    QVERIFY(other->details().isEmpty());
}

// Walks one page through each occasion on which it has to read the files again: being shown, being
// activated, its own buttons, and the passing of time. Each step starts from what the one before
// left behind, so their order matters.
void HooksSettingsTest::rowsAreRereadWhenShownActivatedAndAfterActions()
{
    HooksTab tab;
    tab.arrange(false, AgentState::connected);
    HooksSettingsView &view = tab.view();
    view.show();
    QCOMPARE(HooksTab::texts(view.row(AgentId::claudeCode)), QStringList{connected});

    // Claude Code drops our entries while the tab is hidden: seen at the next showing.
    view.hide();
    // The file changes while the page is hidden, so the next showing is what has to bring the new
    // status.
    QVERIFY(AgentHome::strip(tab.fixture.installer.configPath(AgentId::claudeCode)));
    view.show();
    QCOMPARE(HooksTab::texts(view.row(AgentId::claudeCode)), QStringList{notConnected});

    // Reconnected from the tab itself.
    QTest::mouseClick(view.installButton(), Qt::LeftButton);
    // Compared right after the click without waiting, so the button itself has to refresh the rows
    // before it returns.
    QCOMPARE(HooksTab::texts(view.row(AgentId::claudeCode)), QStringList{connected});

    // Rewritten while another window is in front: seen when this one is activated again.
    QWidget other;
    other.show();
    other.activateWindow();
    // The page has to have lost its activation first, otherwise activating it below would change
    // nothing and set off no reading.
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QVERIFY(AgentHome::writeEarlierForm(tab.fixture.installer,
                                        tab.fixture.installer.configPath(AgentId::claudeCode)));
    // The row still shows the old status although the file has changed, which proves that the
    // change seen below comes from the activation.
    QCOMPARE(HooksTab::texts(view.row(AgentId::claudeCode)), QStringList{connected});
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    // Retried, because the page may handle its activation slightly after the window has become
    // active.
    QTRY_COMPARE(HooksTab::texts(view.row(AgentId::claudeCode)), QStringList{reinstall});

    QTest::mouseClick(view.uninstallButton(), Qt::LeftButton);
    QCOMPARE(HooksTab::texts(view.row(AgentId::claudeCode)), QStringList{notConnected});

    // While the user looks at the tab, an agent's rewrite shows up on its own.
    QTest::mouseClick(view.installButton(), Qt::LeftButton);
    // A short interval spares the test a long wait. The entries were installed again just before,
    // so there is something to lose.
    view.setPollInterval(20);
    view.hide();
    view.show();
    // No showing, activation or click follows this change, so only the timed reading can discover
    // it.
    QVERIFY(AgentHome::strip(tab.fixture.installer.configPath(AgentId::claudeCode)));
    QTRY_COMPARE(HooksTab::texts(view.row(AgentId::claudeCode)), QStringList{notConnected});
}

// Covers agents beyond the two that the other tests arrange: each agent the installer knows has a
// row, found or not, in a fixed order and with the path of its configuration file.
void HooksSettingsTest::everyAgentIsListedWithItsFileAndTrust()
{
    HooksTab tab;
    const HookInstaller &installer = tab.fixture.installer;
    AgentHome::addAgent(tab.fixture.homeFolder(), ".gemini");
    AgentHome::addAgent(tab.fixture.homeFolder(), ".config/opencode");
    HooksSettingsView &view = tab.view();
    view.show();
    QStringList names;
    // The rows are looked up through the installer's own list, so an agent added there without a
    // row on the page fails here, and its name has to be added to the expected list.
    for (const auto &agent : installer.agents()) {
        const AgentStatusRow *row = view.row(agent->id());
        QVERIFY(row);
        names << row->name();
        QCOMPARE(row->location(), agent->configPath());
    }
    QCOMPARE(names, QStringList({"Claude Code", "Codex", "Gemini CLI", "Copilot CLI", "OpenCode",
                                 "Qwen Code"}));
    const QString geminiTrust = QStringLiteral(
        "Gemini CLI asks once per folder whether to trust it; gemini -p runs only in folders you "
        "trusted");
    // Gemini CLI's trust note describes how that program behaves and not the state of our hooks,
    // so it is there before and after the installation.
    QCOMPARE(HooksTab::texts(view.row(AgentId::geminiCli)),
             QStringList({notConnected, geminiTrust}));
    QCOMPARE(HooksTab::texts(view.row(AgentId::openCode)), QStringList{notConnected});

    QTest::mouseClick(view.installButton(), Qt::LeftButton);
    // Only the two agents whose folders exist are reported; the other four get no line.
    QCOMPARE(*view.status(), QStringLiteral("Gemini CLI ✓\nOpenCode ✓"));
    QCOMPARE(HooksTab::texts(view.row(AgentId::geminiCli)), QStringList({connected, geminiTrust}));
    QCOMPARE(HooksTab::texts(view.row(AgentId::openCode)), QStringList{connected});
    // Installing must not make an agent appear: Qwen Code had no folder before the click and is
    // still not found after it.
    QCOMPARE(HooksTab::texts(view.row(AgentId::qwenCode)), QStringList{notFound});
}

// An agent that is absent adds no line to the outcome, and with none at all one sentence replaces
// the list. Codex's line also carries the trust step the user still has to take.
void HooksSettingsTest::installTexts_data()
{
    QTest::addColumn<AgentState>("claudeCode");
    QTest::addColumn<AgentState>("codex");
    QTest::addColumn<QString>("status");
    QTest::newRow("no agent") << AgentState::absent << AgentState::absent << "No agent detected";
    QTest::newRow("both") << AgentState::present << AgentState::present
                          << "Claude Code ✓\nCodex ✓ — run /hooks in Codex to trust";
    QTest::newRow("Claude Code only")
        << AgentState::present << AgentState::absent << "Claude Code ✓";
    QTest::newRow("Codex only") << AgentState::absent << AgentState::present
                                << "Codex ✓ — run /hooks in Codex to trust";
    // Installing over existing entries is reported exactly like a first installation.
    QTest::newRow("already connected")
        << AgentState::connected << AgentState::absent << "Claude Code ✓";
}

void HooksSettingsTest::installTexts()
{
    QFETCH(AgentState, claudeCode);
    QFETCH(AgentState, codex);
    QFETCH(QString, status);
    HooksTab tab;
    tab.arrange(false, claudeCode);
    // Claude Code is arranged first, so when its condition calls for an installation, Codex has no
    // folder yet.
    tab.arrange(true, codex);
    HooksSettingsView &view = tab.view();
    view.show();
    // The outcome is empty until a button has been used, and its label is hidden so that it takes
    // no part in the page.
    QVERIFY(!view.status());
    QVERIFY(!view.statusLabel()->isVisible());
    QTest::mouseClick(view.installButton(), Qt::LeftButton);
    // Compared as an optional, so a missing outcome fails the test instead of being dereferenced.
    QCOMPARE(view.status(), std::optional(status));
    QCOMPARE(view.statusLabel()->text(), status);
    QVERIFY(view.statusLabel()->isVisible());
}

// One agent's failure must not stop the others. The successes are listed first and the failure
// follows on its own line, even though Claude Code comes first among the agents.
void HooksSettingsTest::claudeCodeFailureIsItsOwnLine()
{
    HooksTab tab;
    tab.arrange(false, AgentState::present);
    tab.arrange(true, AgentState::present);
    // A settings file Claude Code's own editor left unreadable for us.
    QFile file(tab.fixture.installer.configPath(AgentId::claudeCode));
    // Opening for writing creates the file or empties it, but not its folder, which is why Claude
    // Code was arranged as present beforehand.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{ not json");
    file.close();
    HooksSettingsView &view = tab.view();
    QTest::mouseClick(view.installButton(), Qt::LeftButton);
    const QStringList lines = view.status()->split('\n');
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0), QStringLiteral("Codex ✓ — run /hooks in Codex to trust"));
    // Only the start of the line is fixed; what follows describes the error and may be worded
    // freely. The line itself is printed when the check fails.
    QVERIFY2(lines.at(1).startsWith("Claude Code: "), qPrintable(lines.at(1)));
    QVERIFY(!view.status()->contains("Claude Code ✓"));
}

// Uninstalling reports the same sentence whether there is no agent at all or one without our
// entries, so the user isn't shown an error for having nothing to remove.
void HooksSettingsTest::uninstallWithNothingInstalled()
{
    HooksTab tab;
    HooksSettingsView &view = tab.view();
    QTest::mouseClick(view.uninstallButton(), Qt::LeftButton);
    QCOMPARE(view.status(), std::optional<QString>("Brisklet hooks removed."));
    tab.arrange(false, AgentState::present);
    QTest::mouseClick(view.uninstallButton(), Qt::LeftButton);
    QCOMPARE(view.status(), std::optional<QString>("Brisklet hooks removed."));
}

// Follows a problem from the fixture to the page and away again, with a test alert in between. The
// last check converts a time: Tokyo is nine hours ahead of UTC, so 23:30 becomes 08:30 of the next
// day, and only the time of day is shown.
void HooksSettingsTest::diagnosticsShowPortSignalAndServer()
{
    HooksTab tab;
    // Set before the page is built, so the problem has to be visible from the first showing.
    tab.fixture.serverProblem = QStringLiteral("The bound address is already in use");
    HooksSettingsView &view = tab.view();
    view.show();
    QCOMPARE(view.portLabel()->text(), QStringLiteral("51900"));
    QCOMPARE(view.lastSignalLabel()->text(), QStringLiteral("No signal yet"));
    QVERIFY(view.serverProblemLabel()->isVisible());
    QCOMPARE(view.serverProblemLabel()->text(),
             QStringLiteral("Not listening: The bound address is already in use"));

    // The clock is set by hand, so the time of the signal is known exactly. Its one-digit parts
    // also show the padding: 9, 5 and 7 become 09:05:07.
    tab.fixture.clock.set(QDateTime(QDate(2025, 3, 4), QTime(9, 5, 7), Qt::UTC));
    // Kept to show that a test alert leaves the outcome text of the install buttons alone; its own
    // traces are the signal time and the engine's pending nudge.
    const std::optional<QString> before = view.status();
    QTest::mouseClick(view.testAlertButton(), Qt::LeftButton);
    QCOMPARE(view.lastSignalLabel()->text(), QStringLiteral("09:05:07"));
    QCOMPARE(tab.fixture.engine.phase(), TriggerEngine::Phase::pending);
    QCOMPARE(view.status(), before);

    // Once listening, the line goes away.
    tab.fixture.serverProblem.clear();
    // Clearing the string notifies nobody. The page learns of it when it calls the function again,
    // which this refresh makes it do.
    view.refresh();
    QVERIFY(!view.serverProblemLabel()->isVisible());

    // The signal time is shown in the zone the application runs in.
    QCOMPARE(HooksSettingsView::lastSignalText(QDateTime(QDate(2025, 3, 4), QTime(23, 30), Qt::UTC),
                                               QTimeZone("Asia/Tokyo")),
             QStringLiteral("08:30:00"));
}

QTEST_MAIN(HooksSettingsTest)
#include "tst_ui_hookssettings.moc"
