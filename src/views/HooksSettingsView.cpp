/*
 * Builds the whole tab once in the constructor; afterwards only texts, colors, visibility and the
 * height change. Two refresh paths feed it: refresh() asks the installer for the agents' state,
 * fills their rows and ends in refreshDiagnostics(), which reads the store, the engine and the
 * server callback. Install and uninstall pass their outcome through setStatus(), which refreshes
 * as well. The poll timer runs from showEvent() to hideEvent().
 */
#include "views/HooksSettingsView.h"

#include "engine/TriggerEngine.h"
#include "model/Store.h"
#include "views/SettingsGroup.h"
#include "views/components/Theme.h"

#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The store, the engine and the installer are held by reference, so they must outlive the view.
HooksSettingsView::HooksSettingsView(Store &store, TriggerEngine &engine,
                                     const HookInstaller &installer, ServerProblem serverProblem,
                                     QWidget *parent)
    : QWidget(parent), m_store(store), m_engine(engine), m_installer(installer),
      m_serverProblem(std::move(serverProblem))
{
    setFixedWidth(width);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(18);

    auto *agents = new SettingsGroup(tr("Agents"), this);
    // The rows are fixed here: refresh() updates the agents in m_rows and adds none later.
    for (const auto &agent : m_installer.agents()) {
        auto *row = new AgentStatusRow(agent->name(), false, this);
        agents->addRow(row);
        m_rows.append({agent->id(), row});
    }
    layout->addWidget(agents);

    auto *actions = new SettingsGroup(QString(), this);
    auto *buttons = new QWidget(this);
    auto *buttonsLayout = new QHBoxLayout(buttons);
    buttonsLayout->setContentsMargins(0, 0, 0, 0);
    m_install = new QPushButton(tr("Install hooks"), buttons);
    m_install->setAccessibleName(tr("Install hooks"));
    m_uninstall = new QPushButton(tr("Uninstall"), buttons);
    m_uninstall->setAccessibleName(tr("Uninstall"));
    m_testAlert = new QPushButton(tr("Test alert"), buttons);
    m_testAlert->setAccessibleName(tr("Test alert"));
    buttonsLayout->addWidget(m_install);
    buttonsLayout->addWidget(m_uninstall);
    buttonsLayout->addStretch(1);
    buttonsLayout->addWidget(m_testAlert);
    actions->addRow(buttons);
    m_statusLabel = SettingsGroup::makeCaption(QString(), this);
    m_statusRow = actions->addRow(m_statusLabel);
    // Stays hidden until setStatus() has the first outcome to show, and is not hidden again after
    // that.
    m_statusRow->hide();
    actions->setFooter(tr("Hooks let your agent signal Brisklet when it starts working. Codex "
                          "requires a manual /hooks trust after install.") +
                       QLatin1Char(' ') +
                       tr("A new port or token leaves the hooks unchanged, so that trust stays."));
    layout->addWidget(actions);

    auto *diagnostics = new SettingsGroup(tr("Diagnostics"), this);
    m_port = new QLabel(this);
    m_port->setTextInteractionFlags(Qt::TextSelectableByMouse);
    diagnostics->addRow(new QLabel(tr("Local port"), this), m_port);
    m_lastSignal = new QLabel(this);
    diagnostics->addRow(new QLabel(tr("Last agent signal"), this), m_lastSignal);
    // Only while the server is not listening: the reason, so "No signal yet" is explained.
    auto *problem = new QWidget(this);
    // Name and reason sit in one widget, so a single setVisible() on the row hides both.
    auto *problemLayout = new QHBoxLayout(problem);
    problemLayout->setContentsMargins(0, 0, 0, 0);
    auto *problemName = new QLabel(tr("Event server"), problem);
    m_serverProblemLabel = new QLabel(problem);
    // The width is fixed, so a long reason can only grow downwards; event() then adapts the
    // height.
    m_serverProblemLabel->setWordWrap(true);
    m_serverProblemLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_serverProblemLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    problemName->setBuddy(m_serverProblemLabel);
    // The color is computed from the current palette, so changeEvent() has to set it again when
    // the palette changes.
    SettingsGroup::setTextColor(m_serverProblemLabel,
                                Theme::readableOn(Theme::warning(), palette()));
    problemLayout->addWidget(problemName);
    problemLayout->addWidget(m_serverProblemLabel, 1);
    m_serverProblemRow = diagnostics->addRow(problem);
    layout->addWidget(diagnostics);

    connect(m_install, &QPushButton::clicked, this, &HooksSettingsView::install);
    connect(m_uninstall, &QPushButton::clicked, this, &HooksSettingsView::uninstall);
    // Exactly as an agent's start event; the outcome line stays as it is.
    connect(m_testAlert, &QPushButton::clicked, this, [this] {
        m_engine.handleAgentStart();
        refreshDiagnostics();
    });
    // Engine and store signals refresh the diagnostics alone, so a state change does not make the
    // installer look at the agents again.
    connect(&m_engine, &TriggerEngine::lastEventAtChanged, this,
            &HooksSettingsView::refreshDiagnostics);
    connect(&m_store, &Store::stateChanged, this, &HooksSettingsView::refreshDiagnostics);
    // Only while on screen: a closed window costs no wakeups.
    m_poll.setInterval(defaultPollMs);
    connect(&m_poll, &QTimer::timeout, this, &HooksSettingsView::refresh);

    // The height is measured after the first refresh, when the texts are filled in and the problem
    // row is shown or hidden as needed.
    refresh();
    SettingsGroup::fixHeightToContent(this);
}

// Returns null for an agent that had no row built in the constructor, so check the result before
// using it.
AgentStatusRow *HooksSettingsView::row(AgentId agent) const
{
    for (const auto &[id, row] : m_rows) {
        if (id == agent) {
            return row;
        }
    }
    return nullptr;
}

// Updated agents come first and errors last, so a partly failed install shows both. With nothing
// updated, no error and an agent detected, the text is empty.
QString HooksSettingsView::installText(const HookInstaller::Result &result, const AgentNames &names,
                                       bool anyAgentDetected)
{
    QStringList lines;
    for (const AgentId agent : result.updated) {
        // Codex runs a hook only once the user trusted it there.
        lines << (agent == AgentId::codex ? tr("Codex ✓ — run /hooks in Codex to trust")
                                          : tr("%1 ✓").arg(names(agent)));
    }
    if (!anyAgentDetected) {
        lines << tr("No agent detected");
    }
    lines << result.errors;
    return lines.join(QLatin1Char('\n'));
}

// Any error replaces the success line, even if some of the hooks were removed.
QString HooksSettingsView::uninstallText(const HookInstaller::Result &result)
{
    if (!result.errors.isEmpty()) {
        return result.errors.join(QLatin1Char('\n'));
    }
    return tr("Brisklet hooks removed.");
}

// The instant is converted before it is formatted: 12:30:05 UTC reads "14:30:05" in a zone two
// hours ahead. The date is left out, so a signal from an earlier day shows its time only.
QString HooksSettingsView::lastSignalText(const std::optional<QDateTime> &at, const QTimeZone &zone)
{
    if (!at) {
        return tr("No signal yet");
    }
    return at->toTimeZone(zone).toString(QStringLiteral("HH:mm:ss"));
}

void HooksSettingsView::refresh()
{
    // Read once ahead of the loop, so that all rows show the same snapshot.
    const HookInstaller::Status status = m_installer.status();
    for (const auto &[id, row] : m_rows) {
        const Agent &agent = m_installer.agent(id);
        const AgentStatus &agentStatus = status.of(id);
        row->setConnection(agentStatus.connection());
        row->setLocation(QDir::toNativeSeparators(agent.configPath()));
        row->setDetails(AgentStatusRow::connectionDetails(agentStatus, agent.name()));
    }
    refreshDiagnostics();
}

void HooksSettingsView::refreshDiagnostics()
{
    const Settings &settings = m_store.state().settings;
    m_port->setText(QString::number(settings.serverPort));
    m_lastSignal->setText(
        lastSignalText(m_engine.lastEventAt(), m_store.dayFormatter().timeZone()));
    // The callback may be unset, and calling an empty std::function throws, so an unset one counts
    // as no problem.
    const QString problem = m_serverProblem ? m_serverProblem() : QString();
    // With no problem this leaves a text without a reason, which is never seen because the next
    // line hides the row.
    m_serverProblemLabel->setText(tr("Not listening: %1").arg(problem));
    m_serverProblemRow->setVisible(!problem.isEmpty());
}

void HooksSettingsView::install()
{
    // Detection is asked after install() has run, so the text reflects the state the install left
    // behind.
    const HookInstaller::Result result = m_installer.install();
    setStatus(installText(
        result, [this](AgentId id) { return m_installer.agent(id).name(); },
        m_installer.isAnyAgentDetected()));
}

void HooksSettingsView::uninstall()
{
    setStatus(uninstallText(m_installer.uninstall()));
}

// Shared end of both actions. The closing refresh() makes the agent rows show the result at once
// instead of at the next poll.
void HooksSettingsView::setStatus(const QString &status)
{
    m_status = status;
    m_statusLabel->setText(status);
    m_statusRow->setVisible(true);
    refresh();
}

void HooksSettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The timer first fires a full interval after start(), so without this call the tab would show
    // old rows until then.
    refresh();
    m_poll.start();
}

void HooksSettingsView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_poll.stop();
}

void HooksSettingsView::changeEvent(QEvent *event)
{
    // ActivationChange arrives when the window loses activation too; isActiveWindow() below keeps
    // only the gain. The null check on the label covers a palette change delivered before the
    // constructor has made it.
    QWidget::changeEvent(event);
    // The user may have come back from an agent that rewrote its settings.
    if (event->type() == QEvent::ActivationChange && isVisible() && isActiveWindow()) {
        refresh();
    }
    if (event->type() == QEvent::PaletteChange && m_serverProblemLabel) {
        SettingsGroup::setTextColor(m_serverProblemLabel,
                                    Theme::readableOn(Theme::warning(), palette()));
    }
}

// A LayoutRequest follows when content changes its size, such as a wrapped reason or a row shown
// or hidden. The base class handles it first, then the fixed height is set anew; the base result
// is returned unchanged.
bool HooksSettingsView::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest) {
        SettingsGroup::fixHeightToContent(this);
    }
    return handled;
}
