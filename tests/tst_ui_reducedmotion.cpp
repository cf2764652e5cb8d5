/*
 * Exercises ReducedMotion at three depths: with injected reader functions, with its text parsers
 * fed literal strings, and with desktop access redirected to a temporary config folder and a test
 * bus. initTestCase has to set up that environment before the other tests run, an order Qt Test
 * guarantees. The portal test fills a table of values, serves it through one of two fake services,
 * lets a default-constructed ReducedMotion read it, and then sends a change over the same server
 * connection. Without a bus address that test is skipped and the others still run.
 */
#include "PrivateBus.h"
#include "views/components/ReducedMotion.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

// The reduced-motion switch: what the desktop's answers mean, a change reported by the settings
// portal, and the real D-Bus path against a portal of the test's own on a private bus.

namespace {

const QString gnome = QStringLiteral("org.gnome.desktop.interface");
const QString animations = QStringLiteral("enable-animations");

/// The values a portal holds; an unknown one is answered with the portal's NotFound error.
class PortalValues : public QObject, protected QDBusContext
{
    Q_OBJECT

public:
    // Keyed by namespace, one space and key, as in "org.gnome.desktop.interface
    // enable-animations". It is filled before the object is registered on the bus, because the
    // slots then read it from the portal's thread without a lock.
    QVariantMap values;

protected:
    // May be called only from a slot that is answering a D-Bus call: QDBusContext has no message
    // to send an error reply to at other times.
    QVariant lookUp(const QString &ns, const QString &key)
    {
        const QString name = ns + QLatin1Char(' ') + key;
        if (!values.contains(name)) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), name);
            // Once an error reply is sent, Qt D-Bus ignores the slot's return value, so this 0
            // never reaches the caller.
            return QVariant(0);
        }
        return values.value(name);
    }
};

/// The settings portal as xdg-desktop-portal serves it (version 2, with ReadOne).
class FakePortal : public PortalValues
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public slots:
    // ExportAllSlots publishes a slot under its C++ name, so renaming this one would change the
    // D-Bus method that clients see.
    QDBusVariant ReadOne(const QString &ns, const QString &key)
    {
        return QDBusVariant(lookUp(ns, key));
    }
};

/// An older portal: only Read, whose answer is a variant inside a variant.
class OldPortal : public PortalValues
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public slots:
    // With no ReadOne slot in this class, a call to ReadOne fails, and the caller can get the
    // value only through Read.
    QDBusVariant Read(const QString &ns, const QString &key)
    {
        // A stored false leaves here as variant(variant(false)), so the reader has to unwrap one
        // level more than for ReadOne.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(lookUp(ns, key))));
    }
};

// The lambdas capture their answers by value, so the readers stay valid after this function
// returns. An empty optional stands for a desktop without that setting.
ReducedMotion::Readers fixed(std::optional<bool> enabled, std::optional<double> factor)
{
    return {[enabled] { return enabled; }, [factor] { return factor; }};
}

} // namespace

class TestReducedMotion : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void answers_data();
    void answers();
    void parseGsettings_data();
    void parseGsettings();
    void parseKdeGlobals_data();
    void parseKdeGlobals();
    void overrideAndSignal();
    void portalChange();
    void kdeglobalsFile();
    void realPortal_data();
    void realPortal();

private:
    PrivateBus m_bus;
    // Empty when there is no bus to connect to; realPortal then skips.
    QString m_address;
    QTemporaryDir m_config;
};

void TestReducedMotion::initTestCase()
{
    // Nothing here may read or write the real desktop's settings.
    qputenv("GSETTINGS_BACKEND", "memory");
    // kdeglobalsFile writes its file into this same folder, which is how the desktop readers come
    // to find it.
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    // The subfolder "none" is not created by these tests, so no system-wide configuration can add
    // values.
    qputenv("XDG_CONFIG_DIRS", m_config.filePath(QStringLiteral("none")).toUtf8());
    m_address = m_bus.address();
    if (!m_address.isEmpty()) {
        // Before anything asks for the session bus: this private one is it.
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
    }
}

void TestReducedMotion::cleanupTestCase()
{
    m_bus.stop();
}

// The rows pin one rule: motion is reduced when animations are disabled or the factor is exactly
// 0. Factors of 0.25 and 2.5 only change the speed, and in the last row a factor of 0 wins over
// enabled animations.
void TestReducedMotion::answers_data()
{
    QTest::addColumn<std::optional<bool>>("enabled");
    QTest::addColumn<std::optional<double>>("factor");
    QTest::addColumn<bool>("on");
    QTest::newRow("no desktop switch") << std::optional<bool>() << std::optional<double>() << false;
    QTest::newRow("gnome animations on")
        << std::optional<bool>(true) << std::optional<double>() << false;
    QTest::newRow("gnome animations off")
        << std::optional<bool>(false) << std::optional<double>() << true;
    QTest::newRow("kde speed 0") << std::optional<bool>() << std::optional<double>(0) << true;
    QTest::newRow("kde slow") << std::optional<bool>() << std::optional<double>(2.5) << false;
    QTest::newRow("kde fast") << std::optional<bool>() << std::optional<double>(0.25) << false;
    QTest::newRow("either says off")
        << std::optional<bool>(true) << std::optional<double>(0) << true;
}

void TestReducedMotion::answers()
{
    QFETCH(std::optional<bool>, enabled);
    QFETCH(std::optional<double>, factor);
    QFETCH(bool, on);
    const ReducedMotion motion(fixed(enabled, factor));
    QCOMPARE(motion.isOn(), on);
}

// Output other than the two booleans must give an empty optional, not false: false means
// animations are off and would switch reduced motion on.
void TestReducedMotion::parseGsettings_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<std::optional<bool>>("value");
    QTest::newRow("true") << "true\n" << std::optional<bool>(true);
    QTest::newRow("false") << "false\n" << std::optional<bool>(false);
    QTest::newRow("no schema") << "" << std::optional<bool>();
    QTest::newRow("other") << "'yes'\n" << std::optional<bool>();
}

void TestReducedMotion::parseGsettings()
{
    QFETCH(QString, output);
    QFETCH(std::optional<bool>, value);
    QCOMPARE(ReducedMotion::parseGsettings(output), value);
}

// The key counts only inside [KDE], with or without a suffix such as [$i], and with either line
// ending. "fast" must give no value: a failed number conversion in Qt yields 0, which would read
// as animations off.
void TestReducedMotion::parseKdeGlobals_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<double>>("factor");
    QTest::newRow("off") << "[General]\nfoo=1\n\n[KDE]\nAnimationDurationFactor=0\n"
                         << std::optional<double>(0);
    QTest::newRow("slower") << "[KDE]\nSingleClick=false\nAnimationDurationFactor=2\n"
                            << std::optional<double>(2);
    QTest::newRow("locked key") << "[KDE]\nAnimationDurationFactor[$i]=0\n"
                                << std::optional<double>(0);
    QTest::newRow("other group") << "[KWin]\nAnimationDurationFactor=0\n[KDE]\nfoo=bar\n"
                                 << std::optional<double>();
    QTest::newRow("not set") << "[General]\nColorScheme=Breeze\n" << std::optional<double>();
    QTest::newRow("garbage") << "[KDE]\nAnimationDurationFactor=fast\n" << std::optional<double>();
    QTest::newRow("crlf") << "[KDE]\r\nAnimationDurationFactor=0\r\n" << std::optional<double>(0);
}

void TestReducedMotion::parseKdeGlobals()
{
    QFETCH(QString, text);
    QFETCH(std::optional<double>, factor);
    QCOMPARE(ReducedMotion::parseKdeGlobals(text), factor);
}

// Starts on, because the reader says animations are disabled. Overriding with false turns it off,
// repeating that does nothing, and clearing the override returns to the desktop's answer, so two
// signals arrive: false, then true.
void TestReducedMotion::overrideAndSignal()
{
    ReducedMotion motion(fixed(false, std::nullopt));
    QSignalSpy changed(&motion, &ReducedMotion::changed);
    QVERIFY(motion.isOn());
    motion.setOverride(false);
    QVERIFY(!motion.isOn());
    motion.setOverride(false); // no change, no signal
    motion.setOverride(std::nullopt);
    QVERIFY(motion.isOn());
    QCOMPARE(changed.size(), 2);
    QCOMPARE(changed.at(0).at(0).toBool(), false);
    QCOMPARE(changed.at(1).at(0).toBool(), true);
}

// Starts off and goes on, off, on. The cursor-size setting in between must leave the state alone,
// so four calls give three signals.
void TestReducedMotion::portalChange()
{
    ReducedMotion motion(fixed(true, std::nullopt));
    QSignalSpy changed(&motion, &ReducedMotion::changed);
    // SettingChanged carries the value as a variant; the portal may nest one more.
    motion.applySetting(gnome, animations, QVariant::fromValue(QDBusVariant(false)));
    QVERIFY(motion.isOn());
    motion.applySetting(QStringLiteral("org.gnome.desktop.interface"),
                        QStringLiteral("cursor-size"), QVariant(24));
    QVERIFY(motion.isOn());
    motion.applySetting(gnome, animations,
                        QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(true)))));
    QVERIFY(!motion.isOn());
    // Animations are enabled at this point, so the factor of 0 alone has to turn the switch on.
    motion.applySetting(QStringLiteral("org.kde.kdeglobals.KDE"),
                        QStringLiteral("AnimationDurationFactor"), QVariant(0.0));
    QVERIFY(motion.isOn());
    QCOMPARE(changed.size(), 3);
}

void TestReducedMotion::kdeglobalsFile()
{
    QFile file(m_config.filePath(QStringLiteral("kdeglobals")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[KDE]\nAnimationDurationFactor=0\n");
    file.close();
    const ReducedMotion::Readers desktop = ReducedMotion::desktopReaders();
    QCOMPARE(desktop.animationDurationFactor(), std::optional<double>(0));
    QVERIFY(ReducedMotion(desktop).isOn());
    // The folder is shared with the tests that follow. realPortal expects the switch to go off
    // again, which a leftover factor of 0 could prevent.
    QFile::remove(file.fileName());
}

void TestReducedMotion::realPortal_data()
{
    QTest::addColumn<bool>("oldPortal");
    QTest::newRow("ReadOne") << false;
    QTest::newRow("Read only") << true;
}

void TestReducedMotion::realPortal()
{
    QFETCH(bool, oldPortal);
    if (m_address.isEmpty()) {
        QSKIP("dbus-daemon is not installed");
    }
    // The portal answers from a thread of its own: the reader's call blocks this one.
    QThread thread;
    thread.start();
    // connectToBus returns the existing connection when a name is reused, so each data row gets
    // its own: "fake-portal-0" or "fake-portal-1".
    QDBusConnection server = QDBusConnection::connectToBus(
        m_address, QStringLiteral("fake-portal-") + QString::number(oldPortal));
    QVERIFY(server.isConnected());
    std::unique_ptr<PortalValues> portal;
    if (oldPortal) {
        portal = std::make_unique<OldPortal>();
    } else {
        portal = std::make_unique<FakePortal>();
    }
    portal->values.insert(gnome + QLatin1Char(' ') + animations, false);
    portal->moveToThread(&thread);
    // The object is registered before the service name, so a client that finds the name also finds
    // the object behind it.
    QVERIFY(server.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), portal.get(),
                                  QDBusConnection::ExportAllSlots));
    QVERIFY(server.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

    // Created only after the portal is in place, since the next check expects the stored false to
    // be known already.
    ReducedMotion motion;
    QVERIFY(motion.isOn());

    // A later change arrives as the portal's signal.
    QSignalSpy changed(&motion, &ReducedMotion::changed);
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
    signal << gnome << animations << QVariant::fromValue(QDBusVariant(true));
    QVERIFY(server.send(signal));
    // The signal is delivered through the event loop, so the state is polled rather than checked
    // once.
    QTRY_VERIFY(!motion.isOn());
    QCOMPARE(changed.size(), 1);

    // Leave the bus first, then end the thread. The portal is deleted from this thread when the
    // function returns, which is allowed only once the thread it lives in has finished.
    server.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    server.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
    QDBusConnection::disconnectFromBus(server.name());
    thread.quit();
    thread.wait();
}

QTEST_MAIN(TestReducedMotion)
#include "tst_ui_reducedmotion.moc"
