#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

inline const QString notificationsService = QStringLiteral("org.freedesktop.Notifications");
inline const QString notificationsPath = QStringLiteral("/org/freedesktop/Notifications");

/// A notification service speaking the desktop notification protocol, recording what it
/// is asked.
class FakeNotificationServer : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Posted
    {
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout = 0;
    };

    QStringList capabilities{QStringLiteral("actions"), QStringLiteral("body")};
    QList<Posted> posted;
    QList<uint> closed;
    /// Notify answers only when the test sends the held reply.
    bool holdReplies = false;
    QList<QDBusMessage> heldReplies;
    uint nextId = 41;

    /// Sends a signal of the service from its connection, as a real server does.
    static void announce(QDBusConnection bus, const QString &name, const QList<QVariant> &args)
    {
        QDBusMessage signal =
            QDBusMessage::createSignal(notificationsPath, notificationsService, name);
        signal.setArguments(args);
        bus.send(signal);
    }

public slots:
    QStringList GetCapabilities() { return capabilities; }

    uint Notify(const QString &appName, uint replacesId, const QString &appIcon,
                const QString &summary, const QString &body, const QStringList &actions,
                const QVariantMap &hints, int timeout)
    {
        posted.append({appName, replacesId, appIcon, summary, body, actions, hints, timeout});
        const uint id = nextId++;
        if (holdReplies) {
            setDelayedReply(true);
            heldReplies.append(message().createReply(QVariant::fromValue(id)));
        }
        return id;
    }

    void CloseNotification(uint id)
    {
        closed.append(id);
        announce(connection(), QStringLiteral("NotificationClosed"), {id, 3u});
    }

    /// Offers the service on `bus` (a test's panel connection).
    bool offer(QDBusConnection bus)
    {
        return bus.registerObject(notificationsPath, this, QDBusConnection::ExportAllSlots) &&
               bus.registerService(notificationsService);
    }
};
