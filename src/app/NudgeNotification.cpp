#include "app/NudgeNotification.h"

#include "engine/TriggerEngine.h"
#include "model/Store.h"
#include "views/MenuContentPresenter.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QIcon>
#include <QImage>
#include <QStandardPaths>

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
const QString appName = QStringLiteral("Brisklet");
const QString appId = QStringLiteral("com.brisklet.Brisklet");

/// The "image-data" hint: raw RGBA rows, for a program whose icon is not installed in a theme.
struct ImageData
{
    QImage image;
};

QDBusArgument &operator<<(QDBusArgument &argument, const ImageData &data)
{
    const QImage image = data.image.convertToFormat(QImage::Format_RGBA8888);
    argument.beginStructure();
    argument << image.width() << image.height() << int(image.bytesPerLine()) << true << 8 << 4
             << QByteArray(reinterpret_cast<const char *>(image.constBits()),
                           qsizetype(image.sizeInBytes()));
    argument.endStructure();
    return argument;
}

// Only sent, never read; the registration wants both directions.
const QDBusArgument &operator>>(const QDBusArgument &argument, ImageData &)
{
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(ImageData)

NudgeNotification::NudgeNotification(QDBusConnection bus, Store &store, TriggerEngine &engine,
                                     QObject *parent)
    : QObject(parent), m_bus(std::move(bus)), m_store(store), m_engine(engine)
{
    qDBusRegisterMetaType<ImageData>();
}

void NudgeNotification::subscribe()
{
    // At the first nudge rather than at launch: following a named service asks the bus who owns
    // it, a round trip the launch need not wait for, and before any notification was posted
    // there is nothing to hear.
    if (m_subscribed) {
        return;
    }
    m_subscribed = true;
    m_bus.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(service, path, interface, QStringLiteral("NotificationClosed"), this,
                  SLOT(onNotificationClosed(uint, uint)));
}

NudgeNotification::~NudgeNotification()
{
    // A notification must not outlive the program that would answer its buttons.
    withdraw();
}

NudgeNotification::Content NudgeNotification::content(const Exercise &exercise, qint64 completed,
                                                      bool actions)
{
    Content content;
    // The name goes into the summary, which servers show as plain text; the body, which some
    // read as markup, holds only numbers.
    content.summary = exercise.name + QStringLiteral(" \u2014 ") + exercise.amountText();
    content.body = tr("Today: %1 of %2").arg(completed).arg(exercise.dailyGoal);
    if (actions) {
        // The check activity's label is the word alone; a button has no use for the spaces.
        content.actions = {defaultAction, tr("Open Brisklet"),
                           doneAction,    MenuContentPresenter::doneLabel(exercise).trimmed(),
                           snoozeAction,  tr("Snooze 30 minutes")};
    }
    return content;
}

void NudgeNotification::whenAnswered(const QDBusPendingCall &call,
                                     const std::function<void(const QDBusPendingCall &)> &onAnswer)
{
    auto *watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [watcher, onAnswer](QDBusPendingCallWatcher *) {
                watcher->deleteLater();
                onAnswer(*watcher);
            });
}

void NudgeNotification::post()
{
    const quint64 round = ++m_round;
    m_wanted = true;
    if (!m_bus.isConnected() || !m_engine.pendingExercise()) {
        m_wanted = false;
        emit failed();
        return;
    }
    subscribe();
    // What the server can show decides the buttons; asked at every nudge, since the service may
    // have been replaced since the last one.
    const QDBusMessage ask =
        QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("GetCapabilities"));
    whenAnswered(m_bus.asyncCall(ask, answerTimeoutMs),
                 [this, round](const QDBusPendingCall &call) {
                     if (round != m_round) {
                         return;
                     }
                     const QDBusPendingReply<QStringList> reply = call;
                     if (reply.isError()) {
                         m_wanted = false;
                         emit failed();
                         return;
                     }
                     notify(reply.value(), round);
                 });
}

void NudgeNotification::notify(const QStringList &capabilities, quint64 round)
{
    const std::optional<Exercise> &exercise = m_engine.pendingExercise();
    if (!exercise) {
        m_wanted = false;
        return;
    }
    const Content content =
        NudgeNotification::content(*exercise, m_store.state().progress.amountFor(exercise->id),
                                   capabilities.contains(QStringLiteral("actions")));

    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), appId);
    // The nudge's own cue plays already (or waits while the desktop asks for quiet).
    hints.insert(QStringLiteral("suppress-sound"), true);
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(1)));
    QString icon;
    const QString installedIcon =
        QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                               QStringLiteral("icons/hicolor/scalable/apps/%1.svg").arg(appId));
    if (!installedIcon.isEmpty()) {
        icon = appId;
    } else {
        // Run from a build folder: the icon travels with the notification.
        const QImage image =
            QIcon(QStringLiteral(":/app-icon/brisklet.svg")).pixmap(64, 64).toImage();
        if (!image.isNull()) {
            hints.insert(QStringLiteral("image-data"), QVariant::fromValue(ImageData{image}));
        }
    }

    QDBusMessage message =
        QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    // Replaces the one still shown for an earlier nudge rather than stacking a second.
    // The server's default expiry: the nudge stays in the tray and the popover until it is
    // answered, however long the desktop keeps the banner.
    message << appName << m_id.value_or(0u) << icon << content.summary << content.body
            << content.actions << hints << qint32(-1);
    whenAnswered(m_bus.asyncCall(message, answerTimeoutMs),
                 [this, round](const QDBusPendingCall &call) {
                     const QDBusPendingReply<uint> reply = call;
                     if (reply.isError()) {
                         if (round == m_round) {
                             m_wanted = false;
                             emit failed();
                         }
                         return;
                     }
                     if (round != m_round || !m_wanted) {
                         // Withdrawn (or posted again) while the server was putting it up.
                         close(reply.value());
                         return;
                     }
                     m_id = reply.value();
                     emit shown();
                 });
}

void NudgeNotification::withdraw()
{
    ++m_round;
    m_wanted = false;
    if (m_id) {
        close(*m_id);
        m_id.reset();
    }
}

void NudgeNotification::close(uint id)
{
    if (!m_bus.isConnected()) {
        return;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface,
                                                          QStringLiteral("CloseNotification"));
    message << id;
    // Nobody waits for the answer: a notification the user already dismissed answers an error.
    m_bus.send(message);
}

void NudgeNotification::onActionInvoked(uint id, const QString &key)
{
    if (!m_id || *m_id != id) {
        return;
    }
    if (key == doneAction) {
        m_engine.validate();
    } else if (key == snoozeAction) {
        m_engine.snooze(SnoozeOption::thirtyMinutes);
    } else if (key == defaultAction) {
        emit openRequested();
    }
}

void NudgeNotification::onNotificationClosed(uint id, uint)
{
    if (m_id && *m_id == id) {
        m_id.reset();
    }
}
