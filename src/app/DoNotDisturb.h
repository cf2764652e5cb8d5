#pragma once

#include <QDBusConnection>
#include <QFlags>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QDBusMessage;
class QDBusPendingCall;
class QDBusServiceWatcher;

/// Whether the desktop asks for quiet right now: notification banners are off (GNOME, read
/// through the settings portal, or gsettings where there is no portal; only while GNOME is the
/// running desktop, for its settings outlive its sessions), notifications are
/// inhibited (the freedesktop Notifications service's Inhibited property, published by KDE and
/// others), the session is locked (logind's LockedHint) or a screen saver is active
/// (org.freedesktop.ScreenSaver, org.gnome.ScreenSaver).
///
/// Everything is read asynchronously and followed through the services' change signals, so the
/// constructor never waits on a bus. Only services already running are asked, never started by
/// the asking: one that starts later is read when it appears. A service that is absent, or
/// answers with an error, holds nothing: on a desktop that offers none of these, isOn() stays
/// false.
class DoNotDisturb : public QObject
{
    Q_OBJECT

public:
    enum class Condition
    {
        bannersOff = 0x1,
        notificationsInhibited = 0x2,
        sessionLocked = 0x4,
        screenSaverActive = 0x8,
        gnomeScreenSaverActive = 0x10,
    };
    Q_DECLARE_FLAGS(Conditions, Condition)

    /// Where the conditions are read from.
    struct Sources
    {
        QDBusConnection sessionBus;
        QDBusConnection systemBus;
        /// logind's name of this session ("auto": the one this process belongs to).
        QString sessionId;
        /// The gsettings program, used when the settings portal cannot answer; empty: none.
        QString gsettings;
        /// The names of the running desktop (XDG_CURRENT_DESKTOP): GNOME's banners are read
        /// only when "GNOME" is among them.
        QStringList desktops = {};

        /// This desktop's buses, XDG_SESSION_ID, the gsettings on the PATH and
        /// XDG_CURRENT_DESKTOP.
        static Sources desktop();
    };

    explicit DoNotDisturb(Sources sources, QObject *parent = nullptr);
    ~DoNotDisturb() override;

    bool isOn() const { return m_conditions != Conditions(); }
    Conditions conditions() const { return m_conditions; }
    /// Reads sent and not answered yet (tests wait for none before looking).
    int pendingReads() const { return m_pendingReads; }

signals:
    void changed(bool on);

private slots:
    // QtDBus delivers bus signals to slots named by signature only.
    void onPortalSettingChanged(const QDBusMessage &message);
    void onNotificationsPropertiesChanged(const QDBusMessage &message);
    void onSessionPropertiesChanged(const QDBusMessage &message);
    void onScreenSaverActiveChanged(const QDBusMessage &message);
    void onGnomeScreenSaverActiveChanged(const QDBusMessage &message);
    void onDconfNotify(const QDBusMessage &message);

private:
    bool isGnome() const;
    void readBanners();
    void readBannersFromGsettings();
    void readNotificationsInhibited();
    void findSession();
    void readSessionLocked();
    void readScreenSaver(const QString &service, const QString &path, Condition condition);
    void watch(QDBusConnection bus, const QString &service, Condition condition,
               std::function<void()> read);
    /// Calls `onValue` with the reply's first argument (variants unwrapped) once it comes;
    /// an error reply clears `condition` instead, or calls `onError` when given.
    void whenAnswered(const QDBusPendingCall &call, Condition condition,
                      std::function<void(const QVariant &)> onValue,
                      std::function<void()> onError = {});
    void set(Condition condition, bool on);

    Sources m_sources;
    QString m_sessionPath;
    /// Whether dconf's change signal is followed (once gsettings answers for the banners).
    bool m_followingDconf = false;
    Conditions m_conditions;
    int m_pendingReads = 0;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(DoNotDisturb::Conditions)
