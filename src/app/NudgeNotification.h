#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

struct Exercise;
class QDBusPendingCall;
class Store;
class TriggerEngine;

/// The nudge as a desktop notification, posted through the freedesktop notification service
/// (org.freedesktop.Notifications) on the bus it is given: the activity, today's count and goal
/// and the application's icon, with the buttons "done  +10" and "Snooze 30 minutes" where the
/// server offers actions. Clicking the notification itself asks for the popover.
///
/// Everything goes asynchronously, so a slow or absent service never holds up the interface;
/// when no service takes the notification, failed() says so and the nudge must be shown another
/// way. A notification that comes back after it was withdrawn is closed at once.
class NudgeNotification : public QObject
{
    Q_OBJECT

public:
    /// The action keys sent to the server; "default" is the click on the notification.
    static inline const QString defaultAction = QStringLiteral("default");
    static inline const QString doneAction = QStringLiteral("done");
    static inline const QString snoozeAction = QStringLiteral("snooze-30");
    /// How long a service may take to answer before it counts as absent.
    static constexpr int answerTimeoutMs = 3000;

    /// What is posted for one nudge.
    struct Content
    {
        QString summary;
        QString body;
        /// Pairs of key and label, as the Notify call takes them; empty without actions.
        QStringList actions;
        bool operator==(const Content &other) const = default;
    };

    /// The store and the engine must outlive the notification.
    NudgeNotification(QDBusConnection bus, Store &store, TriggerEngine &engine,
                      QObject *parent = nullptr);
    ~NudgeNotification() override;

    /// Posts the engine's pending nudge (replacing one still shown); failed() when there is no
    /// pending nudge to post or no service takes it.
    void post();
    /// Takes the notification back from the screen (the nudge ended some other way).
    void withdraw();

    /// The server's id of the notification on screen; none while none is.
    std::optional<uint> shownId() const { return m_id; }

    /// The notification for `exercise` with `completed` of its goal done today; `actions`: the
    /// server offers buttons.
    static Content content(const Exercise &exercise, qint64 completed, bool actions);

signals:
    /// No notification service took the nudge.
    void failed();
    /// The notification was clicked: the user wants to see the nudge in the popover.
    void openRequested();
    /// The server put the notification on screen (its id is shownId()).
    void shown();

private slots:
    // QtDBus delivers bus signals to slots named by signature only.
    void onActionInvoked(uint id, const QString &key);
    void onNotificationClosed(uint id, uint reason);

private:
    void subscribe();
    void notify(const QStringList &capabilities, quint64 round);
    void close(uint id);
    void whenAnswered(const QDBusPendingCall &call,
                      const std::function<void(const QDBusPendingCall &)> &onAnswer);

    QDBusConnection m_bus;
    Store &m_store;
    TriggerEngine &m_engine;
    /// Counts posts and withdrawals: an answer that comes for an earlier round is stale.
    quint64 m_round = 0;
    bool m_wanted = false;
    bool m_subscribed = false;
    std::optional<uint> m_id;
};
