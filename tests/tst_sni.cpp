#include "FakeClock.h"
#include "FakeNotificationServer.h"
#include "PrivateBus.h"
#include "PrivateDisplay.h"
#include "model/DayFormatter.h"
#include "model/Store.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <csignal>

// The application as a StatusNotifierItem, the way KDE's panel and GNOME's AppIndicator see it:
// the test runs a private session bus with a watcher and a host of its own, starts the real
// program on it (and on a private X display), then reads the item's icon, tooltip and menu over
// D-Bus, clicks menu items and activates the item as a panel does. The panel's desktop shows
// notifications as well: the nudges of the default, discreet alert style come there.

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");

/// One pixmap of IconPixmap: width, height, ARGB32 bytes in network order.
struct IconPixmap
{
    int width = 0;
    int height = 0;
    QByteArray bytes;
};

/// The ToolTip property: icon name, pixmaps, title, text.
struct ToolTip
{
    QString iconName;
    QList<IconPixmap> pixmaps;
    QString title;
    QString text;
};

const QDBusArgument &operator>>(const QDBusArgument &argument, IconPixmap &pixmap)
{
    argument.beginStructure();
    argument >> pixmap.width >> pixmap.height >> pixmap.bytes;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const IconPixmap &pixmap)
{
    argument.beginStructure();
    argument << pixmap.width << pixmap.height << pixmap.bytes;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, ToolTip &tip)
{
    argument.beginStructure();
    argument >> tip.iconName >> tip.pixmaps >> tip.title >> tip.text;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const ToolTip &tip)
{
    argument.beginStructure();
    argument << tip.iconName << tip.pixmaps << tip.title << tip.text;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(IconPixmap)
Q_DECLARE_METATYPE(ToolTip)

/// The watcher a panel provides, with its host already registered.
class Watcher : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    QStringList items() const { return m_items; }
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

    /// The bus name and object path of the first item registered.
    QString itemService;
    QString itemPath;

public slots:
    void RegisterStatusNotifierItem(const QString &serviceOrPath, const QDBusMessage &message)
    {
        // Either a bus name (the path is then /StatusNotifierItem) or a path on the sender.
        if (serviceOrPath.startsWith(QLatin1Char('/'))) {
            itemService = message.service();
            itemPath = serviceOrPath;
        } else {
            itemService = serviceOrPath;
            itemPath = QStringLiteral("/StatusNotifierItem");
        }
        m_items << itemService + itemPath;
        emit StatusNotifierItemRegistered(itemService + itemPath);
    }
    void RegisterStatusNotifierHost(const QString &) {}

signals:
    void StatusNotifierItemRegistered(const QString &item);
    void StatusNotifierItemUnregistered(const QString &item);
    void StatusNotifierHostRegistered();

private:
    QStringList m_items;
};

/// One entry of the exported menu.
struct MenuItem
{
    int id = 0;
    QString label;
    bool visible = true;
    bool enabled = true;
    QList<MenuItem> children;
};

namespace {

MenuItem readMenuItem(const QDBusArgument &argument)
{
    MenuItem item;
    QVariantMap properties;
    argument.beginStructure();
    argument >> item.id >> properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        item.children << readMenuItem(child.variant().value<QDBusArgument>());
    }
    argument.endArray();
    argument.endStructure();
    item.label = properties.value(QStringLiteral("label")).toString();
    item.visible = properties.value(QStringLiteral("visible"), true).toBool();
    item.enabled = properties.value(QStringLiteral("enabled"), true).toBool();
    return item;
}

void endProcess(QProcess &process)
{
    if (process.state() != QProcess::NotRunning) {
        ::kill(pid_t(process.processId()), SIGTERM);
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
}

} // namespace

class SniTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void itemShowsTheIconTooltipAndMenu();
    void menuRaisesAndAnswersANudge();
    void menuTestAlertSaysWhyNothingCame();
    void activatingOpensThePopover();
    void quitFromTheMenuSaves();

private:
    QVariant itemProperty(const QString &name);
    MenuItem menuLayout();
    /// The visible labels of the menu's top level, "--" for a separator.
    QStringList visibleLabels();
    int idOf(const QString &label, const MenuItem &root);
    void click(const QString &label);
    QStringList visibleWindows();

    QProcess m_xvfb;
    PrivateBus m_bus;
    QProcess m_app;
    QTemporaryDir m_home;
    QString m_display;
    QDBusConnection m_connection{QStringLiteral("none")};
    Watcher m_watcher;
    FakeNotificationServer m_notifications;
};

void SniTest::initTestCase()
{
    qDBusRegisterMetaType<IconPixmap>();
    qDBusRegisterMetaType<QList<IconPixmap>>();
    qDBusRegisterMetaType<ToolTip>();

    m_display = privatedisplay::start(m_xvfb);
    const QString address = m_bus.address();
    if (m_display.isEmpty() || address.isEmpty()) {
        QSKIP("needs Xvfb and dbus-daemon");
    }
    m_connection = QDBusConnection::connectToBus(address, QStringLiteral("panel"));
    QVERIFY(m_connection.isConnected());
    QVERIFY(m_connection.registerService(watcherService));
    QVERIFY(m_connection.registerObject(QStringLiteral("/StatusNotifierWatcher"), &m_watcher,
                                        QDBusConnection::ExportAllSlots |
                                            QDBusConnection::ExportAllProperties |
                                            QDBusConnection::ExportAllSignals));
    QVERIFY(m_notifications.offer(m_connection));

    // Today's state with one activity at 3 of 40 and no cooldown, in a home of the test's own.
    const QString folder = m_home.filePath(QStringLiteral("data/Brisklet"));
    QDir().mkpath(folder);
    QDir().mkpath(m_home.filePath(QStringLiteral("runtime")));
    QFile::setPermissions(m_home.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const FakeClock clock(now);
    const DayFormatter formatter(QTimeZone::utc());
    AppState state = Store::defaultState(clock, formatter);
    state.settings.cooldownMinutes = 0;
    state.progress.completed.insert(state.exercises.first().id, 3);
    // Its server on a port nobody holds, off the few hundred a first launch elsewhere in the
    // suite draws from at the same time.
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        state.settings.serverPort = probe.serverPort();
    }
    QFile file(folder + QStringLiteral("/state.json"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(state.encode());
    file.close();
    // A user who finished the first run: no onboarding window at launch.
    QFile finished(folder + QStringLiteral("/onboarding-finished"));
    QVERIFY(finished.open(QIODevice::WriteOnly));
    finished.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    env.insert(QStringLiteral("HOME"), m_home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    m_app.setProgram(QStringLiteral(BRISKLET_EXECUTABLE));
    m_app.setProcessEnvironment(env);
    m_app.setStandardInputFile(QProcess::nullDevice());
    m_app.setStandardOutputFile(QProcess::nullDevice());
    m_app.setStandardErrorFile(QProcess::nullDevice());
    m_app.start();
    QVERIFY(m_app.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(!m_watcher.itemService.isEmpty(), 20000);
}

void SniTest::cleanupTestCase()
{
    endProcess(m_app);
    m_connection.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
    m_connection.unregisterObject(notificationsPath);
    QDBusConnection::disconnectFromBus(QStringLiteral("panel"));
    m_bus.stop();
    endProcess(m_xvfb);
}

QVariant SniTest::itemProperty(const QString &name)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        m_watcher.itemService, m_watcher.itemPath,
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << itemInterface << name;
    const QDBusMessage reply = m_connection.call(call, QDBus::Block, 10000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return {};
    }
    return reply.arguments().first().value<QDBusVariant>().variant();
}

MenuItem SniTest::menuLayout()
{
    const QString menuPath = itemProperty(QStringLiteral("Menu")).value<QDBusObjectPath>().path();
    // A host asks before it shows the menu; the application may fill it then.
    QDBusMessage aboutToShow = QDBusMessage::createMethodCall(
        m_watcher.itemService, menuPath, menuInterface, QStringLiteral("AboutToShow"));
    aboutToShow << 0;
    m_connection.call(aboutToShow, QDBus::Block, 10000);
    QDBusMessage call = QDBusMessage::createMethodCall(m_watcher.itemService, menuPath,
                                                       menuInterface, QStringLiteral("GetLayout"));
    call << 0 << -1 << QStringList();
    const QDBusMessage reply = m_connection.call(call, QDBus::Block, 10000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2) {
        return {};
    }
    return readMenuItem(reply.arguments().at(1).value<QDBusArgument>());
}

QStringList SniTest::visibleLabels()
{
    QStringList labels;
    for (const MenuItem &item : menuLayout().children) {
        if (item.visible) {
            labels << (item.label.isEmpty() ? QStringLiteral("--") : item.label);
        }
    }
    return labels;
}

int SniTest::idOf(const QString &label, const MenuItem &root)
{
    for (const MenuItem &item : root.children) {
        if (item.label == label) {
            return item.id;
        }
        if (const int id = idOf(label, item)) {
            return id;
        }
    }
    return 0;
}

void SniTest::click(const QString &label)
{
    const MenuItem root = menuLayout();
    const int id = idOf(label, root);
    QVERIFY2(id != 0, qPrintable(label));
    const QString menuPath = itemProperty(QStringLiteral("Menu")).value<QDBusObjectPath>().path();
    QDBusMessage event = QDBusMessage::createMethodCall(m_watcher.itemService, menuPath,
                                                        menuInterface, QStringLiteral("Event"));
    event << id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0)) << 0u;
    m_connection.call(event, QDBus::Block, 10000);
}

QStringList SniTest::visibleWindows()
{
    // The application's mapped top-level windows, by size.
    QProcess xdotool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    xdotool.setProcessEnvironment(env);
    xdotool.start(QStringLiteral("xdotool"),
                  {"search", "--onlyvisible", "--class", "brisklet", "getwindowgeometry", "%@"});
    xdotool.waitForFinished(10000);
    QStringList sizes;
    for (const QString &line : QString::fromUtf8(xdotool.readAllStandardOutput()).split('\n')) {
        if (line.trimmed().startsWith(QStringLiteral("Geometry:"))) {
            sizes << line.trimmed().mid(10);
        }
    }
    return sizes;
}

void SniTest::itemShowsTheIconTooltipAndMenu()
{
    QCOMPARE(m_watcher.itemPath, QStringLiteral("/StatusNotifierItem"));
    QCOMPARE(itemProperty(QStringLiteral("Status")).toString(), QStringLiteral("Active"));

    // The icon comes as pixmaps (sizes for the host to choose from), one of them 22 px.
    const auto pixmaps = qdbus_cast<QList<IconPixmap>>(itemProperty(QStringLiteral("IconPixmap")));
    QStringList sizes;
    for (const IconPixmap &pixmap : pixmaps) {
        QCOMPARE(pixmap.bytes.size(), pixmap.width * pixmap.height * 4);
        sizes << QStringLiteral("%1x%2").arg(pixmap.width).arg(pixmap.height);
    }
    QVERIFY2(sizes.contains(QStringLiteral("22x22")), qPrintable(sizes.join(' ')));

    const auto tip = qdbus_cast<ToolTip>(itemProperty(QStringLiteral("ToolTip")));
    QCOMPARE(tip.title, QStringLiteral("Brisklet"));

    QCOMPARE(visibleLabels(),
             (QStringList{"Open Brisklet", "--", "Brisklet enabled", "--", "Settings", "Statistics",
                          "Test alert", "--", "Quit Brisklet"}));
}

void SniTest::menuRaisesAndAnswersANudge()
{
    const MenuItem before = menuLayout();

    click(QStringLiteral("Test alert"));
    QTRY_COMPARE_WITH_TIMEOUT(qdbus_cast<ToolTip>(itemProperty(QStringLiteral("ToolTip"))).title,
                              QStringLiteral("Push-ups 3/40"), 10000);
    QCOMPARE(visibleLabels(), (QStringList{"Open Brisklet", "--", "Push-ups 3/40", "done  +10",
                                           "Snooze", "Brisklet enabled", "--", "Settings",
                                           "Statistics", "Test alert", "--", "Quit Brisklet"}));
    // Kept built: the items the host knows keep their ids.
    QCOMPARE(idOf(QStringLiteral("Test alert"), menuLayout()),
             idOf(QStringLiteral("Test alert"), before));

    // While the nudge is out the icon pulses: new frames reach the host, at most 12 a second
    // (sampled here every 20 ms).
    int frames = 0;
    QElapsedTimer window;
    window.start();
    QByteArray last;
    while (window.elapsed() < 1500) {
        const auto pixmaps =
            qdbus_cast<QList<IconPixmap>>(itemProperty(QStringLiteral("IconPixmap")));
        const QByteArray now = pixmaps.isEmpty() ? QByteArray() : pixmaps.first().bytes;
        if (now != last) {
            ++frames;
            last = now;
        }
        QTest::qWait(20);
    }
    QVERIFY2(frames >= 4 && frames <= 12 * 1.5 + 2, qPrintable(QString::number(frames)));
    // The default alert style posts the nudge to the desktop's notifications.
    QTRY_COMPARE(m_notifications.posted.size(), 1);
    QCOMPARE(m_notifications.posted.first().summary, QStringLiteral("Push-ups \u2014 10 reps"));

    click(QStringLiteral("done  +10"));
    QTRY_COMPARE_WITH_TIMEOUT(qdbus_cast<ToolTip>(itemProperty(QStringLiteral("ToolTip"))).title,
                              QStringLiteral("Brisklet"), 10000);
    // The pulse has stopped: the icon stays as it is.
    const auto settled = qdbus_cast<QList<IconPixmap>>(itemProperty(QStringLiteral("IconPixmap")));
    QTest::qWait(300);
    const auto later = qdbus_cast<QList<IconPixmap>>(itemProperty(QStringLiteral("IconPixmap")));
    QVERIFY(!settled.isEmpty() && !later.isEmpty());
    QCOMPARE(later.first().bytes, settled.first().bytes);
    // Answered in the menu: the notification is taken back.
    QTRY_COMPARE(m_notifications.closed, QList<uint>{m_notifications.nextId - 1});
}

void SniTest::menuTestAlertSaysWhyNothingCame()
{
    click(QStringLiteral("Test alert"));
    QTRY_COMPARE_WITH_TIMEOUT(qdbus_cast<ToolTip>(itemProperty(QStringLiteral("ToolTip"))).title,
                              QStringLiteral("Push-ups 13/40"), 10000);
    click(QStringLiteral("30 minutes"));
    QTRY_VERIFY_WITH_TIMEOUT(visibleLabels().contains(QStringLiteral("Wake up")), 10000);
    const qsizetype before = m_notifications.posted.size();

    // The menu is all this panel shows: the answer comes as a notification.
    click(QStringLiteral("Test alert"));
    QTRY_COMPARE_WITH_TIMEOUT(m_notifications.posted.size(), before + 1, 10000);
    const FakeNotificationServer::Posted &posted = m_notifications.posted.last();
    QCOMPARE(posted.summary, QStringLiteral("No test alert"));
    QVERIFY2(posted.body.startsWith(QStringLiteral("Snoozed until ")), qPrintable(posted.body));
    QVERIFY(posted.actions.isEmpty());

    click(QStringLiteral("Wake up"));
    QTRY_VERIFY_WITH_TIMEOUT(!visibleLabels().contains(QStringLiteral("Wake up")), 10000);
}

void SniTest::activatingOpensThePopover()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        QSKIP("needs xdotool to see the popover's window");
    }
    QVERIFY2(visibleWindows().isEmpty(), qPrintable(visibleWindows().join(' ')));
    // A left click on KDE's panel: Activate with the pointer's position, which Qt does not pass
    // on; the popover places itself.
    QDBusMessage activate = QDBusMessage::createMethodCall(
        m_watcher.itemService, m_watcher.itemPath, itemInterface, QStringLiteral("Activate"));
    activate << 1200 << 10;
    m_connection.call(activate, QDBus::Block, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(visibleWindows().size(), 1, 10000);
    QVERIFY2(visibleWindows().first().startsWith(QStringLiteral("322x")),
             qPrintable(visibleWindows().first()));

    // Activated again, it closes.
    QTest::qWait(400);
    m_connection.call(activate, QDBus::Block, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(visibleWindows().isEmpty(), 10000);

    // "Open Brisklet" opens it too.
    click(QStringLiteral("Open Brisklet"));
    QTRY_COMPARE_WITH_TIMEOUT(visibleWindows().size(), 1, 10000);
}

void SniTest::quitFromTheMenuSaves()
{
    click(QStringLiteral("Quit Brisklet"));
    QVERIFY(m_app.waitForFinished(10000));
    QCOMPARE(m_app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_app.exitCode(), 0);
    QFile file(m_home.filePath(QStringLiteral("data/Brisklet/state.json")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const std::optional<AppState> state = AppState::decode(file.readAll());
    QVERIFY(state);
    // The nudge answered over the menu was credited and written.
    QCOMPARE(state->progress.amountFor(state->exercises.first().id), 13);
}

QTEST_GUILESS_MAIN(SniTest)
#include "tst_sni.moc"
