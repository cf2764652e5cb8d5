#pragma once

#include "app/StatusIcon.h"
#include "app/TrayPulse.h"

#include <QDateTime>
#include <QImage>
#include <QMenu>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>
#include <optional>

class FeedbackCenter;
class MenuContentView;
class MenuPopover;
class MessageRowsSource;
class QAction;
class ReducedMotion;
class Store;
class TriggerEngine;

/// The application's permanent face: the tray icon, its menu and its popover.
///
/// The icon says what the trigger engine is doing (StatusIcon), pulses while a nudge is out and
/// carries the nudge's count; clicking it, where the tray host reports clicks, opens or closes
/// the popover with MenuContentView. The menu holds everything the popover offers, because some
/// hosts (GNOME's AppIndicator) open the menu on every click and never activate the icon.
///
/// Qt decides once, when the icon is created, between a StatusNotifierItem (when a watcher with
/// a host is on the session bus) and an XEmbed icon.
class StatusItemController : public QObject
{
    Q_OBJECT

public:
    using Callback = std::function<void()>;

    /// Builds the icon and the menu and shows the icon; the popover is built the first time it
    /// opens. `now` (milliseconds, monotonic) drives the pulse; tests pass one they move.
    StatusItemController(Store &store, TriggerEngine &engine, FeedbackCenter &feedback,
                         const ReducedMotion &reducedMotion, Callback onOpenSettings,
                         Callback onOpenStats, QObject *parent = nullptr,
                         TrayPulse::TimeSource now = {});
    ~StatusItemController() override;

    /// The icon's click: opens the popover at the icon (or the pointer), or closes it.
    void togglePopover();
    /// "Open Brisklet" and a second start: opens the popover under the icon when the tray says
    /// where it is, otherwise in the top-right corner of the pointer's screen.
    void showPopover();
    void closePopover();
    bool isPopoverShown() const;

    /// Recomputes the icon, tooltip, menu and pulse from the current state.
    void updateIcon();
    /// Starts the pulse unless it runs.
    void startPulse();

    /// Adds an action to the menu after "Test alert", above "Quit Brisklet" (for example
    /// "Reconnect agents"). The controller does not take ownership.
    void addMenuAction(QAction *action);
    /// Mirrors the source's message rows in the menu, below "Open Brisklet": a line with each
    /// message and, where the row has one, its action. Hosts that open only the menu never
    /// show the popover's rows. The source must outlive the controller.
    void showMessages(MessageRowsSource &source);

    QSystemTrayIcon &trayIcon() { return m_trayIcon; }
    QMenu &menu() { return m_menu; }
    /// Null until the popover opened once.
    MenuPopover *popover() const { return m_popover.get(); }
    MenuContentView *content() const;
    const StatusIcon &icon() const { return m_icon; }
    const TrayPulse &pulse() const { return m_pulse; }
    /// The image last handed to the tray (at 22 px), and how many times one was handed over.
    const QImage &iconImage() const { return m_iconImage; }
    int iconUpdateCount() const { return m_iconUpdates; }

    /// Icon sizes handed to the tray; the host picks the one it needs.
    static const QList<int> &iconSizes();
    /// A click that lands on the icon right after the popover closed was the click that closed
    /// it (a popup closes on any press outside it); it must not open it again.
    static constexpr qint64 reopenGuardMs = 300;

signals:
    /// The popover's content was just built (the first time the popover opens), before it
    /// shows: the place to add its message rows.
    void contentCreated(MenuContentView *content);

protected:
    /// Follows the application palette: the icon's pause and moon are drawn in its text colour.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenu();
    void updateMenu();
    void updateMessageLines();
    void scheduleUpdate();
    void drawFrame();
    void ensurePopover();
    void openPopover(const std::optional<QPoint> &activationPoint);
    void openSettings();
    void openStats();
    void setGlobalEnabled(bool enabled);
    /// The menu's "Test alert": an agent start as the engine sees it; when it raises no nudge,
    /// a notification and the menu's info line say why.
    void testAlert();

    Store &m_store;
    TriggerEngine &m_engine;
    FeedbackCenter &m_feedback;
    const ReducedMotion &m_reducedMotion;
    Callback m_onOpenSettings;
    Callback m_onOpenStats;
    TrayPulse::TimeSource m_now;

    QSystemTrayIcon m_trayIcon;
    QMenu m_menu;
    std::unique_ptr<MenuPopover> m_popover;
    QPointer<MenuContentView> m_content;
    TrayPulse m_pulse;

    StatusIcon m_icon;
    bool m_updateQueued = false;
    /// What the last frame was drawn from; an identical frame is not sent again.
    struct FrameKey
    {
        StatusIcon icon;
        qreal opacity = 1.0;
        QRgb foreground = 0;
        bool operator==(const FrameKey &other) const = default;
    };
    std::optional<FrameKey> m_lastFrame;
    QImage m_iconImage;
    int m_iconUpdates = 0;
    std::optional<qint64> m_lastClosedAt;

    /// Why the last test alert from the menu raised nothing, shown until the store's clock
    /// passes `until`.
    struct TestReason
    {
        QString text;
        QDateTime until;
    };
    std::optional<TestReason> m_testReason;

    QAction *m_pendingInfoAction = nullptr;
    QAction *m_doneAction = nullptr;
    QMenu *m_snoozeMenu = nullptr;
    QAction *m_wakeUpAction = nullptr;
    QAction *m_enabledAction = nullptr;
    QAction *m_quitSeparator = nullptr;

    MessageRowsSource *m_messages = nullptr;
    /// One per message row shown so far; kept (hidden) when fewer rows are current.
    struct MessageLine
    {
        QAction *text = nullptr;
        QAction *action = nullptr;
    };
    QList<MessageLine> m_messageLines;
    QAction *m_messagesSeparator = nullptr;
};
