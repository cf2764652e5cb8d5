/*
 * Plays the desktop's services on a private bus and checks which conditions DoNotDisturb reports
 * and when it announces a change. The fakes are exported over m_service, while DoNotDisturb
 * listens and asks through m_client, so calls and signals cross a real daemon. setCondition() puts
 * a fake into a state that a read will find and, if told to, sends the matching signal as well.
 * Replies arrive through the event loop, so tests wait for pendingReads() to reach zero before
 * they judge the result. The bus lasts for the whole run; connections and fake states are renewed
 * for each test.
 */
#include "PrivateBus.h"
#include "app/DoNotDisturb.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// The desktop's services, played by the test on a bus of its own: a dbus-daemon started for the
// test that activates none of the services the machine has installed, so neither the machine's
// session nor its system bus nor its desktop's programs take part.

namespace {

const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");

/// Sends a signal from the service connection, as the real services do.
void sendSignal(QDBusConnection bus, const QString &path, const QString &interface,
                const QString &name, const QList<QVariant> &arguments)
{
    QDBusMessage signal = QDBusMessage::createSignal(path, interface, name);
    signal.setArguments(arguments);
    bus.send(signal);
}

// PropertiesChanged belongs to the Properties interface and names the interface that owns the
// property as its first argument. The new value travels in the map, so the list of properties to
// be fetched again stays empty.
void sendPropertyChanged(QDBusConnection bus, const QString &path, const QString &interface,
                         const QString &name, bool value)
{
    sendSignal(bus, path, properties, QStringLiteral("PropertiesChanged"),
               {interface, QVariantMap{{name, value}}, QStringList()});
}

} // namespace

// The class info sets the interface name QtDBus exports the slots under. QDBusContext gives a slot
// access to the call being handled, which sendErrorReply() needs.
class FakePortal : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    bool showBanners = true;
    // When false, Read() answers with an error even for the banners key, like a portal that runs
    // but lacks the setting.
    bool knowsTheKey = true;

public slots:
    QDBusVariant Read(const QString &nameSpace, const QString &key)
    {
        if (!knowsTheKey || nameSpace != "org.gnome.desktop.notifications" ||
            key != "show-banners") {
            // Sending the error also tells QtDBus not to reply with the return value, so the empty
            // variant below never reaches the caller.
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                           QStringLiteral("Requested setting not found"));
            return {};
        }
        // The portal's Read answers a variant inside a variant.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(showBanners)));
    }
};

// Changing `value` tells nobody: QtDBus sends no PropertiesChanged by itself, so the test has to
// send it with sendPropertyChanged().
class FakeNotifications : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
    Q_PROPERTY(bool Inhibited READ inhibited)

public:
    bool value = false;
    bool inhibited() const { return value; }
};

// Only turns a session id into an object path; the lock state is a property of the FakeSession
// exported at that path.
class FakeLoginManager : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public slots:
    QDBusObjectPath GetSession(const QString &id)
    {
        if (id != QStringLiteral("auto") && id != QStringLiteral("31")) {
            sendErrorReply(QStringLiteral("org.freedesktop.login1.NoSuchSession"), id);
            return {};
        }
        // The path for session 31: an object path element made this way escapes its leading digit,
        // so "3" becomes _33, its hex code, and "1" follows unchanged. setCondition() must export
        // the session at this same path.
        return QDBusObjectPath(QStringLiteral("/org/freedesktop/login1/session/_331"));
    }
};

class FakeSession : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Session")
    Q_PROPERTY(bool LockedHint READ lockedHint)

public:
    bool locked = false;
    bool lockedHint() const { return locked; }
};

class FakeScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    bool active = false;

public slots:
    bool GetActive() { return active; }
};

// Same method as FakeScreenSaver, but a class of its own, because the interface name is fixed per
// class by its class info.
class FakeGnomeScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.ScreenSaver")

public:
    bool active = false;

public slots:
    bool GetActive() { return active; }
};

class TestUiDoNotDisturb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void nothingOfferedHoldsNothing();
    void readsEachCondition_data();
    void readsEachCondition();
    void followsEachCondition_data();
    void followsEachCondition();
    void serviceThatLeavesHoldsNothing();
    void gsettingsWhenThePortalCannotSay_data();
    void gsettingsWhenThePortalCannotSay();
    void gsettingsReadAgainWhenDconfWrites_data();
    void gsettingsReadAgainWhenDconfWrites();
    void withoutABus();
    void gnomeBannersOnlyUnderGnome_data();
    void gnomeBannersOnlyUnderGnome();
    void startsNoService();

private:
    // Both connections are the private bus, and session id 31 is one that FakeLoginManager knows.
    // GNOME is the default desktop because the banners setting is expected to count only there.
    DoNotDisturb::Sources sources(const QString &gsettings = QString(),
                                  const QStringList &desktops = {QStringLiteral("GNOME")}) const
    {
        return {m_client, m_client, QStringLiteral("31"), gsettings, desktops};
    }
    /// A gsettings that prints `printed` for the banners key and exits with `exitCode`.
    QString fakeGsettings(const QByteArray &printed, int exitCode);
    // Exports the object, then claims the service name, unless the object is already at that path.
    void offer(const QString &service, const QString &path, QObject *object);
    /// Sets the named condition on the fakes: how the services are asked, then told.
    void setCondition(const QString &name, bool on, bool announce);

    // Holds the activation files the bus is started with.
    QTemporaryDir m_services;
    // Holds the fake gsettings and the marks left by services that were started.
    QTemporaryDir m_folder;
    std::unique_ptr<PrivateBus> m_bus;
    QString m_address;
    // QDBusConnection has no default constructor; these two stay unconnected until init() assigns
    // real ones.
    QDBusConnection m_client{QString()};
    QDBusConnection m_service{QString()};
    // Numbers the connections, since connectToBus() hands back the existing connection when a name
    // is still in use.
    int m_round = 0;

    // The fakes live as long as the test object and are shared by its tests, so whatever a test
    // changes in them must be reset in init().
    FakePortal m_portal;
    FakeNotifications m_notifications;
    FakeLoginManager m_loginManager;
    FakeSession m_session;
    FakeScreenSaver m_screenSaver;
    FakeGnomeScreenSaver m_gnomeScreenSaver;
};

void TestUiDoNotDisturb::initTestCase()
{
    // Every service this reader asks for, installed on the bus as activatable: a program that
    // leaves a mark when it is started. None may ever be started by a read.
    const QStringList names = {"org.freedesktop.portal.Desktop", "org.freedesktop.Notifications",
                               "org.freedesktop.ScreenSaver",    "org.gnome.ScreenSaver",
                               "org.freedesktop.login1",         "ca.desrt.dconf"};
    for (const QString &name : names) {
        // For org.gnome.ScreenSaver this writes org.gnome.ScreenSaver.service, whose program
        // creates started-org.gnome.ScreenSaver in m_folder. Each file is closed at the end of its
        // round, before the bus is started on the folder.
        QFile service(m_services.filePath(name + QStringLiteral(".service")));
        QVERIFY(service.open(QIODevice::WriteOnly));
        service.write("[D-BUS Service]\nName=" + name.toUtf8() + "\nExec=/usr/bin/touch " +
                      m_folder.filePath(QStringLiteral("started-") + name).toUtf8() + "\n");
    }
    m_bus = std::make_unique<PrivateBus>(m_services.path());
    m_address = m_bus->address();
    // A failure here makes Qt Test skip the test functions, which could do nothing without a bus.
    QVERIFY2(!m_address.isEmpty(), "dbus-daemon is missing");
}

void TestUiDoNotDisturb::init()
{
    // Fresh connections each test: no match rule or name of an earlier test lingers.
    ++m_round;
    // In round 3 these are "client3" and "service3". Two separate connections make the reader and
    // the fakes strangers to each other, as in a real session.
    m_client = QDBusConnection::connectToBus(m_address, QStringLiteral("client%1").arg(m_round));
    m_service = QDBusConnection::connectToBus(m_address, QStringLiteral("service%1").arg(m_round));
    QVERIFY(m_client.isConnected());
    QVERIFY(m_service.isConnected());
    // The quiet state: banners shown, and no lock, inhibition or screen saver. A new field in a
    // fake needs its reset here too.
    m_portal.showBanners = true;
    m_portal.knowsTheKey = true;
    m_notifications.value = false;
    m_session.locked = false;
    m_screenSaver.active = false;
    m_gnomeScreenSaver.active = false;
}

void TestUiDoNotDisturb::cleanup()
{
    // Names given back before the next test offers them again: a connection that closes gives
    // them back only once the daemon has noticed.
    for (const QString &name : m_service.interface()->registeredServiceNames().value()) {
        // Names such as ":1.5" are the unique ones the daemon gives out and cannot be released.
        // The list covers the whole bus, so it also holds the daemon's own name; releasing that is
        // refused without harm.
        if (!name.startsWith(u':')) {
            m_service.unregisterService(name);
        }
    }
    // This drops Qt's entry for the name, but the connection itself stays open while m_client
    // still refers to it. That is another reason to release the service names by hand above.
    QDBusConnection::disconnectFromBus(m_client.name());
    QDBusConnection::disconnectFromBus(m_service.name());
}

void TestUiDoNotDisturb::cleanupTestCase()
{
    m_bus.reset();
}

// The script answers one exact command line and exits with 2 for others, so a reader asking for
// another key gets no value. With "false" and 0 it prints false and succeeds. An empty return
// means the script could not be written.
QString TestUiDoNotDisturb::fakeGsettings(const QByteArray &printed, int exitCode)
{
    const QString gsettings = m_folder.filePath(QStringLiteral("gsettings"));
    QFile script(gsettings);
    // An earlier script was left without write permission, so opening it again for writing would
    // normally fail; deleting it first avoids that.
    script.remove();
    if (!script.open(QIODevice::WriteOnly)) {
        return {};
    }
    script.write("#!/bin/sh\n"
                 "[ \"$*\" = 'get org.gnome.desktop.notifications show-banners' ] || exit 2\n"
                 "echo " +
                 printed + "\nexit " + QByteArray::number(exitCode) + "\n");
    // Closing flushes the text, and Linux refuses to execute a file that is still open for
    // writing.
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    return gsettings;
}

void TestUiDoNotDisturb::offer(const QString &service, const QString &path, QObject *object)
{
    // A test may set the same condition several times; a second registration at a path already
    // taken would be refused and fail the test.
    if (m_service.objectRegisteredAt(path) == object) {
        return;
    }
    // The object goes first, so whoever reacts to the name appearing already finds something to
    // call. Slots serve the fakes with methods, properties the ones that are read through
    // Properties.
    QVERIFY(m_service.registerObject(
        path, object, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
    QVERIFY(m_service.registerService(service));
}

// `on` means that the condition holds, whatever value the service uses for it. Without `announce`
// only the fake's state changes, which suits a state set before the reader exists.
void TestUiDoNotDisturb::setCondition(const QString &name, bool on, bool announce)
{
    if (name == "banners") {
        offer("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", &m_portal);
        // Inverted: the condition is "banners off", so on = true gives show-banners = false, both
        // here and in the signal.
        m_portal.showBanners = !on;
        if (announce) {
            // The signal carries the value in a single variant, unlike the doubly wrapped answer
            // of Read().
            sendSignal(m_service, "/org/freedesktop/portal/desktop",
                       "org.freedesktop.portal.Settings", "SettingChanged",
                       {QStringLiteral("org.gnome.desktop.notifications"),
                        QStringLiteral("show-banners"), QVariant::fromValue(QDBusVariant(!on))});
        }
    } else if (name == "inhibited") {
        offer("org.freedesktop.Notifications", "/org/freedesktop/Notifications", &m_notifications);
        m_notifications.value = on;
        if (announce) {
            sendPropertyChanged(m_service, "/org/freedesktop/Notifications",
                                "org.freedesktop.Notifications", "Inhibited", on);
        }
    } else if (name == "locked") {
        offer("org.freedesktop.login1", "/org/freedesktop/login1", &m_loginManager);
        const QString sessionPath = QStringLiteral("/org/freedesktop/login1/session/_331");
        // offer() covers the manager and the service name. The session is a second object on the
        // same connection, so it needs its own check against being registered twice.
        if (m_service.objectRegisteredAt(sessionPath) != &m_session) {
            QVERIFY(m_service.registerObject(sessionPath, &m_session,
                                             QDBusConnection::ExportAllProperties));
        }
        m_session.locked = on;
        if (announce) {
            sendPropertyChanged(m_service, "/org/freedesktop/login1/session/_331",
                                "org.freedesktop.login1.Session", "LockedHint", on);
        }
    } else if (name == "screen saver") {
        offer("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", &m_screenSaver);
        m_screenSaver.active = on;
        if (announce) {
            sendSignal(m_service, "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
                       "ActiveChanged", {on});
        }
    } else if (name == "gnome screen saver") {
        offer("org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", &m_gnomeScreenSaver);
        m_gnomeScreenSaver.active = on;
        if (announce) {
            sendSignal(m_service, "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver",
                       "ActiveChanged", {on});
        }
    } else {
        // A misspelt condition name in a table fails here instead of passing as a condition that
        // is off.
        QFAIL("unknown condition");
    }
}

void TestUiDoNotDisturb::nothingOfferedHoldsNothing()
{
    DoNotDisturb dnd(sources());
    QSignalSpy changed(&dnd, &DoNotDisturb::changed);
    // With nobody to answer, the reads still have to finish, and must do so without a changed()
    // signal.
    QTRY_COMPARE(dnd.pendingReads(), 0);
    QVERIFY(!dnd.isOn());
    QCOMPARE(changed.count(), 0);
}

namespace {

// Shared by the reading and the following test. `condition` is a name setCondition() understands,
// and `flag` is the one bit expected in conditions().
void addConditionRows()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<int>("flag");
    QTest::newRow("GNOME banners off") << "banners" << int(DoNotDisturb::Condition::bannersOff);
    QTest::newRow("notifications inhibited")
        << "inhibited" << int(DoNotDisturb::Condition::notificationsInhibited);
    QTest::newRow("session locked") << "locked" << int(DoNotDisturb::Condition::sessionLocked);
    QTest::newRow("screen saver active")
        << "screen saver" << int(DoNotDisturb::Condition::screenSaverActive);
    QTest::newRow("GNOME screen saver active")
        << "gnome screen saver" << int(DoNotDisturb::Condition::gnomeScreenSaverActive);
}

} // namespace

void TestUiDoNotDisturb::readsEachCondition_data()
{
    addConditionRows();
}

void TestUiDoNotDisturb::readsEachCondition()
{
    QFETCH(QString, condition);
    QFETCH(int, flag);
    // Set before the reader is built and not announced, so only its first read can discover it.
    setCondition(condition, true, false);

    DoNotDisturb dnd(sources());
    QTRY_COMPARE(dnd.pendingReads(), 0);
    QVERIFY(dnd.isOn());
    // Compares the whole value, so a second condition set by mistake fails as well.
    QCOMPARE(int(dnd.conditions()), flag);
}

void TestUiDoNotDisturb::followsEachCondition_data()
{
    addConditionRows();
}

void TestUiDoNotDisturb::followsEachCondition()
{
    QFETCH(QString, condition);
    QFETCH(int, flag);
    // The service is present from the start but its condition is off, so what follows is caused by
    // the announced change and not by a service appearing.
    setCondition(condition, false, false);

    DoNotDisturb dnd(sources());
    QSignalSpy changed(&dnd, &DoNotDisturb::changed);
    QTRY_COMPARE(dnd.pendingReads(), 0);
    QVERIFY(!dnd.isOn());

    setCondition(condition, true, true);
    // One announced change must give one changed() signal, with the new state as its argument; the
    // count goes to 1 here and to 2 after switching off.
    QTRY_COMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toBool(), true);
    QCOMPARE(int(dnd.conditions()), flag);

    setCondition(condition, false, true);
    QTRY_COMPARE(changed.count(), 2);
    QCOMPARE(changed.at(1).at(0).toBool(), false);
    QVERIFY(!dnd.isOn());
}

void TestUiDoNotDisturb::serviceThatLeavesHoldsNothing()
{
    setCondition("screen saver", true, false);
    DoNotDisturb dnd(sources());
    QTRY_VERIFY(dnd.isOn());

    // The screen saver ended without a word (it crashed, or the session restarted it).
    QVERIFY(m_service.unregisterService("org.freedesktop.ScreenSaver"));
    // The fake is still active and sent no ActiveChanged, so only the loss of the name can end the
    // condition.
    QTRY_VERIFY(!dnd.isOn());

    // It comes back still active: asked again.
    QVERIFY(m_service.registerService("org.freedesktop.ScreenSaver"));
    // Only the name was given up; the object stayed exported with active still true. Taking the
    // name again is thus enough for a new read to find it.
    QTRY_VERIFY(dnd.isOn());
}

void TestUiDoNotDisturb::gsettingsWhenThePortalCannotSay_data()
{
    QTest::addColumn<bool>("portal");
    QTest::addColumn<QByteArray>("printed");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("on");
    // show-banners = false means the banners are off, so the printed value and the expected state
    // are opposites.
    QTest::newRow("no portal, banners off") << false << QByteArray("false") << 0 << true;
    QTest::newRow("no portal, banners on") << false << QByteArray("true") << 0 << false;
    QTest::newRow("portal without the key") << true << QByteArray("false") << 0 << true;
    // A failed gsettings with no output counts as no answer, not as banners off.
    QTest::newRow("no such schema") << false << QByteArray("") << 1 << false;
}

void TestUiDoNotDisturb::gsettingsWhenThePortalCannotSay()
{
    QFETCH(bool, portal);
    QFETCH(QByteArray, printed);
    QFETCH(int, exitCode);
    QFETCH(bool, on);
    if (portal) {
        // Puts a portal on the bus that shows banners, then makes it deny the key, so a reader
        // that stopped at the portal would miss the "false" from gsettings.
        setCondition("banners", false, false);
        m_portal.knowsTheKey = false;
    }
    const QString gsettings = fakeGsettings(printed, exitCode);
    QVERIFY(!gsettings.isEmpty());

    DoNotDisturb dnd(sources(gsettings));
    QTRY_COMPARE(dnd.pendingReads(), 0);
    QCOMPARE(dnd.isOn(), on);
}

// A dconf notification names a path prefix and the keys changed below it; prefix and entry
// together give the full key. "/org/gnome/desktop/notifications/" with "show-banners" is the
// watched one, and a full key as prefix comes with one empty entry.
void TestUiDoNotDisturb::gsettingsReadAgainWhenDconfWrites_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<bool>("readAgain");
    QTest::newRow("the key") << "/org/gnome/desktop/notifications/show-banners" << QStringList{""}
                             << true;
    QTest::newRow("its folder, the key among the changes")
        << "/org/gnome/desktop/notifications/" << QStringList{"show-in-lock-screen", "show-banners"}
        << true;
    QTest::newRow("a parent folder reset") << "/org/gnome/" << QStringList{} << true;
    QTest::newRow("another key") << "/org/gnome/desktop/interface/" << QStringList{"gtk-theme"}
                                 << false;
}

void TestUiDoNotDisturb::gsettingsReadAgainWhenDconfWrites()
{
    QFETCH(QString, prefix);
    QFETCH(QStringList, changes);
    QFETCH(bool, readAgain);

    // A gsettings that answers what the test wrote last.
    QTemporaryDir folder;
    const QString value = folder.filePath(QStringLiteral("value"));
    // The file is closed when the lambda returns, so the script never sees a half-written value.
    auto writeValue = [&value](const QByteArray &text) {
        QFile file(value);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    };
    writeValue("true\n");
    const QString gsettings = folder.filePath(QStringLiteral("gsettings"));
    QFile script(gsettings);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // Prints the value file, so the answer can change later without touching the script.
    script.write("#!/bin/sh\ncat '" + value.toUtf8() + "'\n");
    script.close();
    QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // D-Bus delivers a signal to a subscription that names a sender only if that sender owns the
    // name, so the test takes dconf's name before it speaks for it.
    QVERIFY(m_service.registerService(QStringLiteral("ca.desrt.dconf")));

    DoNotDisturb dnd(sources(gsettings));
    QTRY_COMPARE(dnd.pendingReads(), 0);
    QVERIFY(!dnd.isOn());

    // The value changes before the signal goes out; the other way round, a quick read could still
    // find "true".
    writeValue("false\n");
    sendSignal(m_service, "/ca/desrt/dconf/Writer/user", "ca.desrt.dconf.Writer", "Notify",
               {prefix, changes, QStringLiteral("tag")});
    if (readAgain) {
        QTRY_VERIFY(dnd.isOn());
    } else {
        // The signal has come and gone once a ping through the same bus is back.
        QDBusMessage ping = QDBusMessage::createMethodCall(
            "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.Peer", "Ping");
        // The call blocks without running the reader's handlers, so processEvents() follows to
        // deliver what came in meanwhile.
        m_client.call(ping);
        QCoreApplication::processEvents();
        // If the signal did start a read, this waits for it. The value is "false" by now, so that
        // read would turn the state on and fail the next check.
        QTRY_COMPARE(dnd.pendingReads(), 0);
        QVERIFY(!dnd.isOn());
    }
    QVERIFY(m_service.unregisterService(QStringLiteral("ca.desrt.dconf")));
}

void TestUiDoNotDisturb::withoutABus()
{
    // A name that was never connected gives a connection on which calls fail; the reads must still
    // come to an end.
    const QDBusConnection none(QStringLiteral("not connected"));
    DoNotDisturb dnd({none, none, QStringLiteral("auto"), QString()});
    QTRY_COMPARE(dnd.pendingReads(), 0);
    QVERIFY(!dnd.isOn());
}

// Both sources say "banners off" in these rows, so the desktop name alone decides what is
// expected.
void TestUiDoNotDisturb::gnomeBannersOnlyUnderGnome_data()
{
    QTest::addColumn<QString>("desktop");
    QTest::addColumn<bool>("portal");
    QTest::addColumn<bool>("on");
    QTest::newRow("GNOME, portal") << "GNOME" << true << true;
    QTest::newRow("GNOME, gsettings") << "GNOME" << false << true;
    QTest::newRow("GNOME in a list") << "ubuntu:GNOME" << true << true;
    QTest::newRow("XFCE, portal") << "XFCE" << true << false;
    QTest::newRow("XFCE, gsettings") << "XFCE" << false << false;
    QTest::newRow("KDE, gsettings") << "KDE" << false << false;
    QTest::newRow("no desktop named") << "" << false << false;
}

void TestUiDoNotDisturb::gnomeBannersOnlyUnderGnome()
{
    QFETCH(QString, desktop);
    QFETCH(bool, portal);
    QFETCH(bool, on);
    // Banners switched off in an earlier GNOME session, still in the settings of the account.
    if (portal) {
        setCondition("banners", true, false);
    }
    const QString gsettings = fakeGsettings("false", 0);
    QVERIFY(!gsettings.isEmpty());

    // "ubuntu:GNOME" becomes two entries and an empty name becomes an empty list.
    DoNotDisturb dnd(sources(gsettings, desktop.split(u':', Qt::SkipEmptyParts)));
    QTRY_COMPARE(dnd.pendingReads(), 0);
    QCOMPARE(dnd.isOn(), on);
    // Of the rows above, only "XFCE, portal" gets here.
    if (!on && portal) {
        // Nor does a change the portal announces count there.
        setCondition("banners", true, true);
        QDBusMessage ping = QDBusMessage::createMethodCall(
            "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.Peer", "Ping");
        m_client.call(ping);
        QCoreApplication::processEvents();
        QVERIFY(!dnd.isOn());
    }
}

void TestUiDoNotDisturb::startsNoService()
{
    // Each service is installed (activatable) and none is running: every read finds nobody,
    // holds nothing, and starts nothing.
    DoNotDisturb dnd(sources(fakeGsettings("true", 0)));
    QTRY_COMPARE(dnd.pendingReads(), 0);
    QVERIFY(!dnd.isOn());
    // m_folder lasts for the whole run, so a mark left by a service started during an earlier test
    // is found here too.
    const QStringList started =
        QDir(m_folder.path()).entryList({QStringLiteral("started-*")}, QDir::Files);
    QVERIFY2(started.isEmpty(), qPrintable(started.join(u' ')));
}

// A QCoreApplication is enough, as D-Bus needs an event loop but no display.
QTEST_GUILESS_MAIN(TestUiDoNotDisturb)
#include "tst_ui_donotdisturb.moc"
