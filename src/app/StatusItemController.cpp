#include "app/StatusItemController.h"

#include "app/MenuPopover.h"
#include "app/PopoverPlacement.h"
#include "app/StatusIconRenderer.h"
#include "engine/FeedbackCenter.h"
#include "engine/TriggerEngine.h"
#include "model/Clock.h"
#include "model/Store.h"
#include "views/MenuContentPresenter.h"
#include "views/MenuContentView.h"
#include "views/MessageRowsSource.h"
#include "views/components/Icons.h"
#include "views/components/PlainText.h"
#include "views/components/Theme.h"

#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

namespace {

TrayPulse::TimeSource orMonotonic(TrayPulse::TimeSource now)
{
    if (now) {
        return now;
    }
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    return [clock] { return clock->elapsed(); };
}

QList<PopoverPlacement::Screen> screenAreas()
{
    QList<PopoverPlacement::Screen> areas;
    QScreen *primary = QGuiApplication::primaryScreen();
    if (primary) {
        areas.append({primary->geometry(), primary->availableGeometry()});
    }
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen != primary) {
            areas.append({screen->geometry(), screen->availableGeometry()});
        }
    }
    return areas;
}

} // namespace

const QList<int> &StatusItemController::iconSizes()
{
    static const QList<int> sizes{16, 22, 32};
    return sizes;
}

StatusItemController::StatusItemController(Store &store, TriggerEngine &engine,
                                           FeedbackCenter &feedback,
                                           const ReducedMotion &reducedMotion,
                                           Callback onOpenSettings, Callback onOpenStats,
                                           QObject *parent, TrayPulse::TimeSource now)
    : QObject(parent), m_store(store), m_engine(engine), m_feedback(feedback),
      m_reducedMotion(reducedMotion), m_onOpenSettings(std::move(onOpenSettings)),
      m_onOpenStats(std::move(onOpenStats)), m_now(orMonotonic(std::move(now))), m_pulse(m_now)
{
    buildMenu();
    m_trayIcon.setContextMenu(&m_menu);
    connect(&m_trayIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::MiddleClick) {
                    togglePopover();
                }
            });
    connect(&m_pulse, &TrayPulse::opacityChanged, this, [this] { drawFrame(); });

    // Each change redraws after it has taken effect (several changes of one operation make one
    // redraw); the icon is a pure function of what it reads, so no change is filtered out.
    connect(&m_engine, &TriggerEngine::phaseChanged, this, [this] { scheduleUpdate(); });
    connect(&m_engine, &TriggerEngine::pendingExerciseChanged, this, [this] { scheduleUpdate(); });
    connect(&m_store, &Store::stateChanged, this, [this] { scheduleUpdate(); });

    if (QCoreApplication *application = QCoreApplication::instance()) {
        application->installEventFilter(this);
    }
    updateIcon();
    m_trayIcon.show();
}

bool StatusItemController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == QCoreApplication::instance() &&
        event->type() == QEvent::ApplicationPaletteChange) {
        scheduleUpdate();
    }
    return QObject::eventFilter(watched, event);
}

StatusItemController::~StatusItemController()
{
    // The menu is a member; the tray must not keep pointing at it while both go away.
    m_trayIcon.setContextMenu(nullptr);
}

MenuContentView *StatusItemController::content() const
{
    return m_content.data();
}

void StatusItemController::buildMenu()
{
    // Built once and kept: the StatusNotifierItem exports it over D-Bus, and a menu rebuilt or
    // filled on demand renumbers its items under the host. State changes update the actions.
    // Queued: the popover is a popup of its own and opens once the menu has gone.
    m_menu.addAction(tr("Open Brisklet"), this, [this] {
        QMetaObject::invokeMethod(
            this, [this] { showPopover(); }, Qt::QueuedConnection);
    });
    m_menu.addSeparator();
    // The message lines go above this one; both come with the first message.
    m_messagesSeparator = m_menu.addSeparator();
    m_messagesSeparator->setVisible(false);

    m_pendingInfoAction = m_menu.addAction(QString());
    m_pendingInfoAction->setEnabled(false);
    m_doneAction = m_menu.addAction(QString(), this, [this] { m_engine.validate(); });
    m_snoozeMenu = m_menu.addMenu(tr("Snooze"));
    for (SnoozeOption option : allSnoozeOptions) {
        m_snoozeMenu->addAction(snoozeOptionTitle(option), this,
                                [this, option] { m_engine.snooze(option); });
    }
    m_wakeUpAction = m_menu.addAction(tr("Wake up"), this, [this] { m_engine.wakeUp(); });
    m_enabledAction = m_menu.addAction(tr("Brisklet enabled"));
    m_enabledAction->setCheckable(true);
    connect(m_enabledAction, &QAction::triggered, this,
            [this](bool checked) { setGlobalEnabled(checked); });
    m_menu.addSeparator();

    m_menu.addAction(tr("Settings"), this, [this] { openSettings(); });
    m_menu.addAction(tr("Statistics"), this, [this] { openStats(); });
    m_menu.addAction(tr("Test alert"), this, [this] { testAlert(); });
    m_quitSeparator = m_menu.addSeparator();
    m_menu.addAction(tr("Quit Brisklet"), this, [] { QCoreApplication::quit(); });
}

void StatusItemController::testAlert()
{
    m_engine.handleAgentStart();
    const QString reason = MenuContentPresenter::noNudgeReason(m_store, m_engine);
    if (reason.isEmpty()) {
        m_testReason.reset();
        return;
    }
    // The menu has closed by now and a panel that only opens the menu shows nothing else: the
    // desktop's notifications say why (Qt's own balloon at an icon embedded in the tray), and
    // the menu's info line says it as long as the popover's status row would.
    const auto duration = MenuContentView::reasonDuration;
    m_testReason = TestReason{reason, m_store.clock().now().addSecs(duration.count())};
    m_trayIcon.showMessage(tr("No test alert"), reason, QSystemTrayIcon::Information,
                           int(std::chrono::milliseconds(duration).count()));
    QTimer::singleShot(duration, this, [this] { scheduleUpdate(); });
    scheduleUpdate();
}

void StatusItemController::addMenuAction(QAction *action)
{
    m_menu.insertAction(m_quitSeparator, action);
}

void StatusItemController::showMessages(MessageRowsSource &source)
{
    m_messages = &source;
    connect(m_messages, &MessageRowsSource::rowsChanged, this, [this] { updateMessageLines(); });
    // A host that asks before showing gets what is true now (the server may have failed since).
    connect(&m_menu, &QMenu::aboutToShow, m_messages, &MessageRowsSource::refresh);
    updateMessageLines();
}

void StatusItemController::updateMessageLines()
{
    if (!m_messages) {
        return;
    }
    const QList<MessageRows::Row> &rows = m_messages->rows();
    // Lines are added as more rows than ever come, never rebuilt (see buildMenu).
    while (m_messageLines.size() < rows.size()) {
        const qsizetype index = m_messageLines.size();
        MessageLine line;
        line.text = new QAction(&m_menu);
        line.text->setEnabled(false);
        line.text->setIcon(
            Icons::icon(QStringLiteral("exclamationmark.triangle.fill"), Theme::accent()));
        line.action = new QAction(&m_menu);
        connect(line.action, &QAction::triggered, this, [this, index] {
            if (index < m_messages->rows().size()) {
                const MessageRows::Row row = m_messages->rows().at(index);
                m_messages->trigger(row);
            }
        });
        m_menu.insertAction(m_messagesSeparator, line.text);
        m_menu.insertAction(m_messagesSeparator, line.action);
        m_messageLines.append(line);
    }
    // A reason or a path may hold an "&", which a menu would take for a shortcut's mark.
    const auto literal = PlainText::forMenu;
    for (qsizetype i = 0; i < m_messageLines.size(); ++i) {
        const MessageLine &line = m_messageLines.at(i);
        const bool shown = i < rows.size();
        line.text->setVisible(shown);
        line.action->setVisible(shown && rows.at(i).action != MessageRows::Action::none);
        if (!shown) {
            continue;
        }
        const QString text = literal(rows.at(i).shortText);
        if (line.text->text() != text) {
            line.text->setText(text);
        }
        const QString actionText = literal(rows.at(i).actionText);
        if (line.action->text() != actionText) {
            line.action->setText(actionText);
        }
    }
    m_messagesSeparator->setVisible(!rows.isEmpty());
}

void StatusItemController::updateMenu()
{
    const TriggerEngine::Phase phase = m_engine.phase();
    const std::optional<Exercise> &pending = m_engine.pendingExercise();
    const bool showsNudge = MenuContentPresenter::showsPendingCard(phase, pending);

    const bool snoozed = phase == TriggerEngine::Phase::snoozed;
    if (m_testReason && (showsNudge || m_store.clock().now() >= m_testReason->until)) {
        m_testReason.reset();
    }
    // The info line: the nudge's count, why a test alert raised nothing, or until when the
    // snooze runs.
    m_pendingInfoAction->setVisible(showsNudge || snoozed || m_testReason);
    m_doneAction->setVisible(showsNudge);
    m_snoozeMenu->menuAction()->setVisible(phase == TriggerEngine::Phase::pending);
    if (m_pendingInfoAction->isVisible()) {
        // The nudge's line holds the activity's name, as the user wrote it.
        const QString info = showsNudge     ? PlainText::forMenu(m_icon.toolTip())
                             : m_testReason ? m_testReason->text
                                            : m_icon.snoozedText;
        if (m_pendingInfoAction->text() != info) {
            m_pendingInfoAction->setText(info);
        }
    }
    if (showsNudge) {
        const QString label = MenuContentPresenter::doneLabel(*pending);
        if (m_doneAction->text() != label) {
            m_doneAction->setText(label);
        }
    }
    m_wakeUpAction->setVisible(snoozed);
    const bool enabled = m_store.state().settings.globalEnabled;
    if (m_enabledAction->isChecked() != enabled) {
        m_enabledAction->setChecked(enabled);
    }
}

void StatusItemController::scheduleUpdate()
{
    if (m_updateQueued) {
        return;
    }
    m_updateQueued = true;
    QMetaObject::invokeMethod(
        this, [this] { updateIcon(); }, Qt::QueuedConnection);
}

void StatusItemController::updateIcon()
{
    m_updateQueued = false;
    m_icon = StatusIcon::choose(m_engine.phase(), m_engine.pendingExercise(), m_store.state(),
                                MenuContentPresenter::snoozedText(m_store, m_engine));

    // Image, then the tooltip and the menu (the title's place), then the pulse.
    drawFrame();
    const QString toolTip = m_icon.toolTip();
    if (m_trayIcon.toolTip() != toolTip) {
        m_trayIcon.setToolTip(toolTip);
    }
    updateMenu();
    if (m_icon.pulsing) {
        startPulse();
    } else {
        // Back to full opacity; the frame it announces redraws the icon.
        m_pulse.stop();
    }
}

void StatusItemController::startPulse()
{
    m_pulse.start();
}

void StatusItemController::drawFrame()
{
    const qreal opacity = m_icon.pulsing ? m_pulse.opacity() : 1.0;
    const QColor foreground = QGuiApplication::palette().color(QPalette::WindowText);
    const FrameKey key{m_icon, opacity, foreground.rgba()};
    // Every icon change crosses D-Bus (or X11) to the panel, even an identical one.
    if (m_lastFrame == key) {
        return;
    }
    m_lastFrame = key;

    QIcon icon;
    for (int size : iconSizes()) {
        const QImage image = StatusIconRenderer::render(m_icon, size, foreground, opacity);
        if (size == 22) {
            m_iconImage = image;
        }
        icon.addPixmap(QPixmap::fromImage(image));
    }
    m_trayIcon.setIcon(icon);
    ++m_iconUpdates;
}

void StatusItemController::ensurePopover()
{
    if (m_popover) {
        return;
    }
    auto *content = new MenuContentView(
        m_store, m_engine, m_feedback, m_reducedMotion, [this] { openSettings(); },
        [this] { openStats(); });
    m_content = content;
    m_popover = std::make_unique<MenuPopover>(
        content, [this] { return m_content ? m_content->initialFocusWidget() : nullptr; });
    connect(content, &MenuContentView::contentSizeChanged, m_popover.get(), [this] {
        if (m_popover->isVisible()) {
            m_popover->fitContent();
        }
    });
    connect(m_popover.get(), &MenuPopover::closed, this, [this] { m_lastClosedAt = m_now(); });
    emit contentCreated(content);
}

bool StatusItemController::isPopoverShown() const
{
    return m_popover && m_popover->isVisible();
}

void StatusItemController::togglePopover()
{
    if (isPopoverShown()) {
        closePopover();
        return;
    }
    if (m_lastClosedAt && m_now() - *m_lastClosedAt < reopenGuardMs) {
        return;
    }
    openPopover(QCursor::pos());
}

void StatusItemController::showPopover()
{
    if (isPopoverShown()) {
        m_popover->raise();
        m_popover->activateWindow();
        return;
    }
    openPopover(std::nullopt);
}

void StatusItemController::openPopover(const std::optional<QPoint> &activationPoint)
{
    ensurePopover();
    m_content->refresh();
    // What the tray and the pointer said when it opened; the screens as they are at each size.
    const QRect icon = m_trayIcon.geometry();
    const QPoint pointer = QCursor::pos();
    m_popover->open([icon, activationPoint, pointer](QSize size) {
        return PopoverPlacement::topLeft(size, icon, activationPoint, pointer, screenAreas());
    });
}

void StatusItemController::closePopover()
{
    if (m_popover) {
        m_popover->close();
    }
}

void StatusItemController::openSettings()
{
    closePopover();
    if (m_onOpenSettings) {
        m_onOpenSettings();
    }
}

void StatusItemController::openStats()
{
    closePopover();
    if (m_onOpenStats) {
        m_onOpenStats();
    }
}

void StatusItemController::setGlobalEnabled(bool enabled)
{
    if (m_store.state().settings.globalEnabled == enabled) {
        return;
    }
    m_store.update([enabled](AppState &state) { state.settings.globalEnabled = enabled; });
    m_store.save();
}
