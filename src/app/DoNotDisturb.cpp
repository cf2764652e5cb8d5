/*
 * Gathers several desktop signs that the user is not to be disturbed and emits changed() when the
 * combined answer of isOn() flips. Each sign has its own Condition flag, written through set()
 * after a first read, a D-Bus signal, or a service appearing or going away. Reads are
 * asynchronous: whenAnswered() handles the D-Bus ones and clears the flag on failure unless the
 * caller gives a fallback. GNOME's banner setting has such a fallback, from the settings portal to
 * the gsettings program. The lock state takes two steps, since the session's object path must be
 * known before its property can be followed.
 */
#include "app/DoNotDisturb.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QProcess>
#include <QStandardPaths>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString bannersNamespace = QStringLiteral("org.gnome.desktop.notifications");
const QString bannersKey = QStringLiteral("show-banners");

// The interface has the same name as the service, so this constant serves as both; the two screen
// saver names below are used the same way.
const QString notificationsService = QStringLiteral("org.freedesktop.Notifications");
const QString notificationsPath = QStringLiteral("/org/freedesktop/Notifications");

const QString logindService = QStringLiteral("org.freedesktop.login1");
const QString logindSession = QStringLiteral("org.freedesktop.login1.Session");

const QString screenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString screenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString gnomeScreenSaverService = QStringLiteral("org.gnome.ScreenSaver");
const QString gnomeScreenSaverPath = QStringLiteral("/org/gnome/ScreenSaver");

const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");

const QString dconfService = QStringLiteral("ca.desrt.dconf");
const QString dconfWriterPath = QStringLiteral("/ca/desrt/dconf/Writer/user");
const QString dconfWriter = QStringLiteral("ca.desrt.dconf.Writer");
// The same setting as bannersNamespace and bannersKey, written as a dconf path. The two spellings
// must change together, or onDconfNotify() would wait for a different key than the one gsettings
// reads.
const QString bannersDconfKey = QStringLiteral("/org/gnome/desktop/notifications/show-banners");

/// A value as it arrives, with the variants around it taken off (the portal's Read wraps its
/// answer twice).
QVariant unwrapped(QVariant value)
{
    // A loop, so that any depth ends in the plain value: a property's Get has one wrapper, while
    // the boolean of GetActive has none and passes unchanged.
    while (value.metaType() == QMetaType::fromType<QDBusVariant>()) {
        value = value.value<QDBusVariant>().variant();
    }
    return value;
}

/// Only a real boolean counts; anything else holds nothing.
bool isTrue(const QVariant &value)
{
    // The type is checked because toBool() also converts: the number 1 or the string "true" would
    // otherwise count as true.
    return value.metaType() == QMetaType::fromType<bool>() && value.toBool();
}

// Not the opposite of isTrue(): for a missing value or one of another type both return false, so
// an odd answer for show-banners does not count as banners switched off.
bool isFalse(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<bool>() && !value.toBool();
}

QDBusMessage propertyRequest(const QString &service, const QString &path, const QString &interface,
                             const QString &name)
{
    QDBusMessage get =
        QDBusMessage::createMethodCall(service, path, properties, QStringLiteral("Get"));
    get << interface << name;
    return get;
}

/// The value of `name` in a PropertiesChanged signal of `interface`: set when it is among the
/// changed ones, `invalidated` when it is named as invalidated.
std::optional<QVariant> changedProperty(const QDBusMessage &message, const QString &interface,
                                        const QString &name, bool *invalidated)
{
    const QList<QVariant> arguments = message.arguments();
    *invalidated = false;
    // PropertiesChanged carries the interface, a map of changed values and a list of invalidated
    // names. An object sends it for all its interfaces, so those of the others are dropped here.
    if (arguments.size() < 2 || arguments.at(0).toString() != interface) {
        return std::nullopt;
    }
    const QVariantMap changed = qdbus_cast<QVariantMap>(arguments.at(1));
    if (changed.contains(name)) {
        return unwrapped(changed.value(name));
    }
    // An invalidated property has changed without its new value being sent; the caller has to read
    // it again.
    if (arguments.size() > 2 && qdbus_cast<QStringList>(arguments.at(2)).contains(name)) {
        *invalidated = true;
    }
    return std::nullopt;
}

/// Sends `call` to a service only if it is running. Asking would otherwise start it by
/// activation: a desktop's screen saver or notification server started on another desktop, or
/// one that takes seconds to come up while the answer is awaited. The watchers read a service
/// that starts later.
QDBusPendingCall askRunning(const QDBusConnection &bus, QDBusMessage call)
{
    call.setAutoStartService(false);
    // Returns without waiting. A service that is not running answers with an error, which
    // whenAnswered() handles like any other failed read.
    return bus.asyncCall(call);
}

} // namespace

DoNotDisturb::Sources DoNotDisturb::Sources::desktop()
{
    const QString session = qEnvironmentVariable("XDG_SESSION_ID");
    // Without XDG_SESSION_ID the word "auto" leaves the choice of the session to logind. The
    // gsettings path is empty when the program is not found, which readBannersFromGsettings()
    // checks. A desktop value such as "ubuntu:GNOME" becomes two entries, and isGnome() looks for
    // one of them.
    return {QDBusConnection::sessionBus(), QDBusConnection::systemBus(),
            session.isEmpty() ? QStringLiteral("auto") : session,
            QStandardPaths::findExecutable(QStringLiteral("gsettings")),
            qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts)};
}

DoNotDisturb::DoNotDisturb(Sources sources, QObject *parent)
    : QObject(parent), m_sources(std::move(sources))
{
    QDBusConnection session = m_sources.sessionBus;
    if (session.isConnected()) {
        // Signals first, then the first reads: a change in between is not lost.
        if (isGnome()) {
            session.connect(portalService, portalPath, portalSettings,
                            QStringLiteral("SettingChanged"), this,
                            SLOT(onPortalSettingChanged(QDBusMessage)));
            watch(session, portalService, Condition::bannersOff, [this] { readBanners(); });
        }
        session.connect(notificationsService, notificationsPath, properties,
                        QStringLiteral("PropertiesChanged"), this,
                        SLOT(onNotificationsPropertiesChanged(QDBusMessage)));
        session.connect(screenSaverService, screenSaverPath, screenSaverService,
                        QStringLiteral("ActiveChanged"), this,
                        SLOT(onScreenSaverActiveChanged(QDBusMessage)));
        session.connect(gnomeScreenSaverService, gnomeScreenSaverPath, gnomeScreenSaverService,
                        QStringLiteral("ActiveChanged"), this,
                        SLOT(onGnomeScreenSaverActiveChanged(QDBusMessage)));
        watch(session, notificationsService, Condition::notificationsInhibited,
              [this] { readNotificationsInhibited(); });
        // Each screen saver service has a flag of its own, so one that goes away or reports false
        // does not clear what the other one holds.
        watch(session, screenSaverService, Condition::screenSaverActive, [this] {
            readScreenSaver(screenSaverService, screenSaverPath, Condition::screenSaverActive);
        });
        watch(session, gnomeScreenSaverService, Condition::gnomeScreenSaverActive, [this] {
            readScreenSaver(gnomeScreenSaverService, gnomeScreenSaverPath,
                            Condition::gnomeScreenSaverActive);
        });
        if (isGnome()) {
            readBanners();
        }
        readNotificationsInhibited();
        readScreenSaver(screenSaverService, screenSaverPath, Condition::screenSaverActive);
        readScreenSaver(gnomeScreenSaverService, gnomeScreenSaverPath,
                        Condition::gnomeScreenSaverActive);
    } else if (isGnome()) {
        // gsettings can be run without a session bus, but its answer is then read just once: the
        // dconf notices that prompt another read come over that bus.
        readBannersFromGsettings();
    }
    // The lock state comes over the system bus, so it is followed even when there is no session
    // bus.
    if (m_sources.systemBus.isConnected()) {
        findSession();
    }
}

DoNotDisturb::~DoNotDisturb() = default;

bool DoNotDisturb::isGnome() const
{
    // GNOME's settings stay in dconf when another desktop runs on the same account: banners
    // switched off in an earlier GNOME session say nothing about this one.
    return m_sources.desktops.contains(QStringLiteral("GNOME"), Qt::CaseInsensitive);
}

void DoNotDisturb::watch(QDBusConnection bus, const QString &service, Condition condition,
                         std::function<void()> read)
{
    // Owner changes cover a service that starts, one that stops and one that hands its name to
    // another process.
    auto *watcher =
        new QDBusServiceWatcher(service, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this, condition, read](const QString &, const QString &, const QString &newOwner) {
                // A service that went away holds nothing; a new one is asked afresh.
                set(condition, false);
                // The new owner is empty when the name was given up, and then there is nobody to
                // ask.
                if (!newOwner.isEmpty()) {
                    read();
                }
            });
}

// Hands the first argument of the reply, unwrapped, to onValue once the event loop delivers it. An
// error reply or one without arguments goes to onError, or clears the condition if there is none.
void DoNotDisturb::whenAnswered(const QDBusPendingCall &call, Condition condition,
                                std::function<void(const QVariant &)> onValue,
                                std::function<void()> onError)
{
    ++m_pendingReads;
    auto *watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, condition, onValue = std::move(onValue),
             onError = std::move(onError)](QDBusPendingCallWatcher *finished) {
                finished->deleteLater();
                // Lowered before the callbacks run, since onError may start another read, which
                // counts itself.
                --m_pendingReads;
                const QDBusMessage reply = finished->reply();
                // The check for arguments also protects constFirst() below, which needs a list
                // that is not empty.
                if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
                    if (onError) {
                        onError();
                    } else {
                        set(condition, false);
                    }
                    return;
                }
                onValue(unwrapped(reply.arguments().constFirst()));
            });
}

void DoNotDisturb::readBanners()
{
    QDBusMessage read = QDBusMessage::createMethodCall(portalService, portalPath, portalSettings,
                                                       QStringLiteral("Read"));
    // The setting says the reverse of the condition: show-banners being false turns bannersOff on.
    read << bannersNamespace << bannersKey;
    whenAnswered(
        askRunning(m_sources.sessionBus, read), Condition::bannersOff,
        [this](const QVariant &showBanners) { set(Condition::bannersOff, isFalse(showBanners)); },
        // No portal, or one that does not know the key: ask the settings themselves.
        [this] { readBannersFromGsettings(); });
}

void DoNotDisturb::readBannersFromGsettings()
{
    if (m_sources.gsettings.isEmpty()) {
        set(Condition::bannersOff, false);
        return;
    }
    // Without the portal nobody announces a change of the key, but dconf's writer tells of
    // every write it makes: ask gsettings again then.
    if (!m_followingDconf && m_sources.sessionBus.isConnected()) {
        // The result is kept as the flag. This function runs again after each matching dconf
        // notice, so a successful connection must not be repeated; a failed one is tried again on
        // the next run.
        m_followingDconf = m_sources.sessionBus.connect(dconfService, dconfWriterPath, dconfWriter,
                                                        QStringLiteral("Notify"), this,
                                                        SLOT(onDconfNotify(QDBusMessage)));
    }
    // Counted like a D-Bus read. One of the two handlers below lowers the count again.
    ++m_pendingReads;
    auto *process = new QProcess(this);
    connect(process, &QProcess::finished, this, [this, process](int exitCode) {
        process->deleteLater();
        --m_pendingReads;
        // gsettings prints a boolean as a word and a line break, so "false\n" is trimmed to
        // "false". Any other output, or a failing exit code, clears the condition.
        const QByteArray value = process->readAllStandardOutput().trimmed();
        set(Condition::bannersOff, exitCode == 0 && value == "false");
    });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        // A program that fails to start emits no finished(), so its cleanup is done here. After a
        // crash finished() does follow, and handling that error here as well would lower the count
        // twice.
        if (error == QProcess::FailedToStart) {
            process->deleteLater();
            --m_pendingReads;
            set(Condition::bannersOff, false);
        }
    });
    // The child finds its input at an end at once instead of an open pipe it could wait on.
    process->setStandardInputFile(QProcess::nullDevice());
    process->start(m_sources.gsettings, {QStringLiteral("get"), bannersNamespace, bannersKey});
}

// A notification server without the Inhibited property answers with an error, and that clears the
// condition.
void DoNotDisturb::readNotificationsInhibited()
{
    whenAnswered(askRunning(m_sources.sessionBus,
                            propertyRequest(notificationsService, notificationsPath,
                                            notificationsService, QStringLiteral("Inhibited"))),
                 Condition::notificationsInhibited, [this](const QVariant &inhibited) {
                     set(Condition::notificationsInhibited, isTrue(inhibited));
                 });
}

// Asks logind for the object path of the session. Only the answer makes it possible to subscribe
// to the session's changes and to read its lock state.
void DoNotDisturb::findSession()
{
    QDBusMessage getSession = QDBusMessage::createMethodCall(
        logindService, QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("GetSession"));
    getSession << m_sources.sessionId;
    whenAnswered(askRunning(m_sources.systemBus, getSession), Condition::sessionLocked,
                 [this](const QVariant &path) {
                     // The signals come from the session's own path, never from an alias.
                     m_sessionPath = path.value<QDBusObjectPath>().path();
                     // An answer that holds no object path leaves an empty string, with nothing to
                     // subscribe to or read.
                     if (m_sessionPath.isEmpty()) {
                         return;
                     }
                     // Connected before the read, as in the constructor, so a lock in between is
                     // still reported.
                     m_sources.systemBus.connect(logindService, m_sessionPath, properties,
                                                 QStringLiteral("PropertiesChanged"), this,
                                                 SLOT(onSessionPropertiesChanged(QDBusMessage)));
                     readSessionLocked();
                 });
}

// Needs m_sessionPath, so it is called only from findSession()'s answer and from the signal
// handler connected there.
void DoNotDisturb::readSessionLocked()
{
    whenAnswered(
        askRunning(m_sources.systemBus, propertyRequest(logindService, m_sessionPath, logindSession,
                                                        QStringLiteral("LockedHint"))),
        Condition::sessionLocked,
        [this](const QVariant &locked) { set(Condition::sessionLocked, isTrue(locked)); });
}

void DoNotDisturb::readScreenSaver(const QString &service, const QString &path, Condition condition)
{
    // The service name is passed a second time as the interface, which holds for both screen
    // savers.
    whenAnswered(
        askRunning(m_sources.sessionBus, QDBusMessage::createMethodCall(
                                             service, path, service, QStringLiteral("GetActive"))),
        condition, [this, condition](const QVariant &active) { set(condition, isTrue(active)); });
}

void DoNotDisturb::onPortalSettingChanged(const QDBusMessage &message)
{
    const QList<QVariant> arguments = message.arguments();
    // The portal sends this signal for other settings too. Its arguments are namespace, key and
    // value, and only show-banners in the notifications namespace goes on; its value still has a
    // variant around it.
    if (arguments.size() < 3 || arguments.at(0).toString() != bannersNamespace ||
        arguments.at(1).toString() != bannersKey) {
        return;
    }
    set(Condition::bannersOff, isFalse(unwrapped(arguments.at(2))));
}

void DoNotDisturb::onNotificationsPropertiesChanged(const QDBusMessage &message)
{
    bool invalidated = false;
    const std::optional<QVariant> inhibited =
        changedProperty(message, notificationsService, QStringLiteral("Inhibited"), &invalidated);
    // There are three outcomes: a value sent along is used directly, an invalidated one is read
    // again, and a signal about other properties leaves the condition as it was.
    if (inhibited) {
        set(Condition::notificationsInhibited, isTrue(*inhibited));
    } else if (invalidated) {
        readNotificationsInhibited();
    }
}

void DoNotDisturb::onSessionPropertiesChanged(const QDBusMessage &message)
{
    bool invalidated = false;
    const std::optional<QVariant> locked =
        changedProperty(message, logindSession, QStringLiteral("LockedHint"), &invalidated);
    if (locked) {
        set(Condition::sessionLocked, isTrue(*locked));
    } else if (invalidated) {
        readSessionLocked();
    }
}

void DoNotDisturb::onScreenSaverActiveChanged(const QDBusMessage &message)
{
    // The signal brings the new state as its first argument; a missing or non-boolean one counts
    // as not active.
    const QList<QVariant> arguments = message.arguments();
    set(Condition::screenSaverActive, !arguments.isEmpty() && isTrue(arguments.constFirst()));
}

void DoNotDisturb::onGnomeScreenSaverActiveChanged(const QDBusMessage &message)
{
    const QList<QVariant> arguments = message.arguments();
    set(Condition::gnomeScreenSaverActive, !arguments.isEmpty() && isTrue(arguments.constFirst()));
}

void DoNotDisturb::onDconfNotify(const QDBusMessage &message)
{
    // Notify(prefix, changes, tag): the keys written are the prefix joined with each change (a
    // prefix ending in '/' with no changes is a whole folder reset).
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() < 2) {
        return;
    }
    const QString prefix = arguments.at(0).toString();
    QStringList changes = qdbus_cast<QStringList>(arguments.at(1));
    if (changes.isEmpty()) {
        // An empty change makes the loop run once with the prefix itself as the written path.
        changes.append(QString());
    }
    for (const QString &change : std::as_const(changes)) {
        const QString written = prefix + change;
        // "/org/gnome/desktop/notifications/" joined with "show-banners" is the key itself. A
        // reset of "/org/gnome/" ends in a slash and the key starts with it, so it matches too.
        // "/org/gnome/desktop/interface/" with "font-name" does neither and is passed over.
        if (written == bannersDconfKey ||
            (written.endsWith(u'/') && bannersDconfKey.startsWith(written))) {
            // One new read covers the whole notice, however many of its changes match.
            readBannersFromGsettings();
            return;
        }
    }
}

void DoNotDisturb::set(Condition condition, bool on)
{
    // isOn() is asked before and after the flag is stored, and only a different answer is
    // announced. Setting a flag to the value it already has is therefore silent, which lets the
    // readers and signal handlers report freely.
    const bool wasOn = isOn();
    m_conditions.setFlag(condition, on);
    if (isOn() != wasOn) {
        emit changed(isOn());
    }
}
