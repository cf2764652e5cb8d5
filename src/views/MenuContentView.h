#pragma once

#include "engine/TriggerEngine.h"

#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>

class ElidedLabel;
class FeedbackCenter;
class QBoxLayout;
class QGridLayout;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class ProgressRing;
class QVBoxLayout;
class ConfettiView;
class ReducedMotion;
class ScaleFadeTransition;
class Store;
class ToggleSwitch;

/// The popover's content: whether Brisklet is on, what it waits for or asks for right now,
/// today's progress on every enabled activity, the streak, and the ways to the settings, the
/// statistics, a test alert and quitting.
///
/// It holds nothing of its own: every redraw reads the store, the engine and the feedback centre
/// afresh (after each of their changes, on the next turn of the event loop), and every control
/// calls one operation of the store or the engine, or one of the two callbacks.
class MenuContentView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int contentWidth = 320;
    /// How long the status row says why a test alert raised nothing.
    static constexpr std::chrono::seconds reasonDuration{5};

    MenuContentView(Store &store, TriggerEngine &engine, FeedbackCenter &feedback,
                    const ReducedMotion &reducedMotion, std::function<void()> onOpenSettings,
                    std::function<void()> onOpenStats, QWidget *parent = nullptr);
    ~MenuContentView() override;

    /// Redraws from the current values at once (otherwise it happens after each change).
    void refresh();

    /// Rows of messages for the user (an unreadable state file kept aside, agents to reconnect),
    /// shown between the header and the status row; the view takes ownership. Remove one by
    /// deleting it.
    void addMessageRow(QWidget *row);

    /// The control that takes the keyboard when the popover opens: "done" while a nudge is out,
    /// the switch otherwise.
    QWidget *initialFocusWidget() const;

    /// "Test alert": an agent start as the engine sees it; when it raises no nudge, the status
    /// row says why for reasonDuration.
    void testAlert();

signals:
    /// The content's size may have changed (the card replaced the row, the grid grew).
    void contentSizeChanged();

private:
    void buildHeader(QBoxLayout *layout);
    void buildMiddle(QBoxLayout *layout);
    void buildFooter(QBoxLayout *layout);
    void scheduleRefresh();
    void refreshGrid();
    void setGlobalEnabled(bool enabled);

    Store &m_store;
    TriggerEngine &m_engine;
    FeedbackCenter &m_feedback;
    const ReducedMotion &m_reducedMotion;
    std::function<void()> m_onOpenSettings;
    std::function<void()> m_onOpenStats;
    bool m_refreshQueued = false;
    /// The phase of the last redraw: a change plays the transition and the bounce.
    std::optional<TriggerEngine::Phase> m_shownPhase;
    /// Why the last test alert raised nothing, shown until the store's clock passes `until`.
    struct Reason
    {
        QString text;
        QDateTime until;
    };
    std::optional<Reason> m_reason;

    QLabel *m_headerIcon = nullptr;
    QWidget *m_streakBadge = nullptr;
    QLabel *m_streakIcon = nullptr;
    QLabel *m_streakNumber = nullptr;
    ToggleSwitch *m_switch = nullptr;
    QVBoxLayout *m_messages = nullptr;

    QWidget *m_middle = nullptr;
    ScaleFadeTransition *m_transition = nullptr;
    QWidget *m_statusRow = nullptr;
    QLabel *m_statusIcon = nullptr;
    QLabel *m_statusText = nullptr;
    QPushButton *m_wakeUp = nullptr;
    QWidget *m_card = nullptr;
    QLabel *m_cardIcon = nullptr;
    ElidedLabel *m_cardName = nullptr;
    ElidedLabel *m_cardAmount = nullptr;
    QPushButton *m_done = nullptr;
    QToolButton *m_snooze = nullptr;

    QWidget *m_grid = nullptr;
    QGridLayout *m_gridLayout = nullptr;
    struct Cell
    {
        QWidget *widget = nullptr;
        ProgressRing *ring = nullptr;
        QLabel *counter = nullptr;
        QLabel *name = nullptr;
    };
    /// The grid's cells by activity id, kept so that a ring animates from its last fraction.
    QHash<QString, Cell> m_cells;

    QToolButton *m_settingsButton = nullptr;
    QToolButton *m_statsButton = nullptr;
    QToolButton *m_moreButton = nullptr;
    ConfettiView *m_confetti = nullptr;
};
