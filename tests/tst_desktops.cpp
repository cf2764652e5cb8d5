#include "FakeClock.h"
#include "LoopbackClient.h"
#include "PrivateBus.h"
#include "model/AppState.h"
#include "model/DayFormatter.h"
#include "model/Store.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimeZone>
#include <csignal>
#include <functional>
#include <memory>
#include <sys/prctl.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

// Brisklet in the desktops people use, as Debian ships them: each shell (its window manager and
// its panel) started once under Xvfb on buses of the test's own, the real program in it, and
// what it shows read from the screen the X server holds, never from the program itself.

namespace {

/// Ends a helper program with the test, even when the test is killed at its time limit.
void endsWithTheTest(QProcess &process)
{
    process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

QString run(const QString &program, const QStringList &arguments,
            const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    process.waitForFinished(20000);
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

/// What one desktop needs and how it starts: the programs, in order, each with what shows it
/// has come up.
struct Shell
{
    QString name;
    /// XDG_CURRENT_DESKTOP.
    QString desktop;
    /// Programs that must be installed.
    QStringList programs;
    /// D-Bus services of the machine this desktop starts by activation (their .service files).
    QStringList services;
    /// Each program of the session, with its arguments.
    QList<QStringList> commands;
    /// Extra environment.
    QStringList environment;
    /// The panel's edge as the desktop starts: true at the top.
    bool panelAtTop = true;
    /// The item is opened by a double click (the shell shows the menu on a single one).
    bool doubleClick = false;
    /// The shell needs a system bus (logind, accounts).
    bool systemBus = false;
    /// Run once the shell is up (leave an overview, for instance).
    QList<QStringList> afterStart;
    /// Asks the running desktop for quiet, or ends it, as its own settings do; none where the
    /// desktop has no such switch here.
    std::function<bool(const QProcessEnvironment &, bool)> quiet = {};
    /// Moves the panel to the other edge; none where the test leaves it.
    QList<QStringList> movePanel = {};
    /// Switches the running desktop to its dark style, as its settings do.
    QList<QStringList> darkStyle = {};
    /// Turns the running desktop's animations off, as its settings do; none where it has no
    /// such switch.
    QList<QStringList> lessMotion = {};
};

/// GNOME: notification banners off, written to the session's dconf as its settings panel does.
bool gnomeBannersOff(const QProcessEnvironment &environment, bool off)
{
    run(QStringLiteral("gsettings"),
        {"set", "org.gnome.desktop.notifications", "show-banners", off ? "false" : "true"},
        environment);
    return run(QStringLiteral("gsettings"),
               {"get", "org.gnome.desktop.notifications", "show-banners"}, environment)
               .trimmed() == (off ? "false" : "true");
}

/// KDE: do not disturb, as an application asks the Plasma notification server for it; it
/// lasts while the asking connection lives.
bool kdeInhibit(const QProcessEnvironment &environment, bool on)
{
    static uint cookie = 0;
    QDBusConnection bus = QDBusConnection::connectToBus(
        environment.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")), QStringLiteral("inhibitor"));
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"),
        on ? QStringLiteral("Inhibit") : QStringLiteral("UnInhibit"));
    if (on) {
        call << QStringLiteral("desktops-test") << QStringLiteral("presenting") << QVariantMap();
    } else {
        call << cookie;
    }
    const QDBusMessage reply = bus.call(call, QDBus::Block, 10000);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qWarning() << reply.errorMessage();
        return false;
    }
    if (on && !reply.arguments().isEmpty()) {
        cookie = reply.arguments().constFirst().toUInt();
    }
    return true;
}

QList<Shell> shells()
{
    QList<Shell> all = {
        {QStringLiteral("XFCE"),
         QStringLiteral("XFCE"),
         {"xfwm4", "xfce4-panel", "xfconf-query"},
         {"org.xfce.Xfconf"},
         {{"xfwm4", "--compositor=off"}, {"xfce4-panel"}},
         {},
         true,
         false,
         false,
         {},
         {},
         {{"xfconf-query", "-c", "xfce4-panel", "-p", "/panels/panel-1/position", "-s",
           "p=8;x=640;y=787"}}},
        {QStringLiteral("LXQt"),
         QStringLiteral("LXQt"),
         {"openbox", "lxqt-panel"},
         {},
         {{"openbox"}, {"lxqt-panel"}},
         // The panel finds its packaged layout there, as the LXQt session sets it.
         {"XDG_CONFIG_DIRS=/etc/xdg:/usr/share"},
         false,
         false,
         false,
         {}},
        {QStringLiteral("KDE Plasma"),
         QStringLiteral("KDE"),
         {"kwin_x11", "plasmashell"},
         {"org.kde.ActivityManager", "org.kde.kded5", "org.kde.kglobalaccel"},
         {{"kwin_x11"}, {"plasmashell", "--no-respawn"}},
         {"KDE_FULL_SESSION=true", "KDE_SESSION_VERSION=5"},
         false,
         false,
         false,
         {},
         kdeInhibit},
        {QStringLiteral("GNOME"),
         QStringLiteral("GNOME"),
         {"gnome-shell", "gsettings"},
         {"ca.desrt.dconf", "org.gnome.Shell.Notifications"},
         {{"gnome-shell", "--x11", "--replace"}},
         {},
         true,
         true,
         true,
         {},
         gnomeBannersOff},
    };
    all[0].darkStyle = {{"xfconf-query", "-c", "xsettings", "-p", "/Net/ThemeName", "-n", "-t",
                         "string", "-s", "Adwaita-dark"}};
    // LXQt's appearance settings write the palette they offer into lxqt.conf.
    all[1].darkStyle = {
        {"sh", "-c",
         "mkdir -p \"$XDG_CONFIG_HOME/lxqt\" && { printf '[General]\\ntheme=dark\\n\\n'; "
         "cat /usr/share/lxqt/palettes/Dark; } > \"$XDG_CONFIG_HOME/lxqt/lxqt.conf\""}};
    all[2].darkStyle = {{"plasma-apply-colorscheme", "BreezeDark"}};
    all[2].lessMotion = {{"kwriteconfig5", "--file", "kdeglobals", "--group", "KDE", "--key",
                          "AnimationDurationFactor", "0"}};
    all[3].darkStyle = {
        {"gsettings", "set", "org.gnome.desktop.interface", "color-scheme", "prefer-dark"}};
    all[3].lessMotion = {
        {"gsettings", "set", "org.gnome.desktop.interface", "enable-animations", "false"}};
    return all;
}

/// The X server's picture of a part of the screen.
QImage grab(xcb_connection_t *connection, const QRect &area)
{
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_get_image_reply_t *reply = xcb_get_image_reply(
        connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, qint16(area.x()),
                      qint16(area.y()), quint16(area.width()), quint16(area.height()), ~0u),
        nullptr);
    if (!reply) {
        return {};
    }
    const QImage image(xcb_get_image_data(reply), area.width(), area.height(),
                       QImage::Format_RGB32);
    QImage copy = image.copy();
    std::free(reply);
    return copy;
}

/// Where two pictures of the same size differ.
QRect difference(const QImage &a, const QImage &b)
{
    QRect changed;
    if (a.size() != b.size()) {
        return changed;
    }
    for (int y = 0; y < a.height(); ++y) {
        const auto *lineA = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *lineB = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if ((lineA[x] & 0xffffff) != (lineB[x] & 0xffffff)) {
                changed |= QRect(x, y, 1, 1);
            }
        }
    }
    return changed;
}

/// Where our mark is in `image` within `area`: the pixels of its accent colour, which no desktop's
/// panel here shows of its own.
QRect accentPixels(const QImage &image, const QRect &area)
{
    QRect found;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const int r = qRed(line[x]);
            const int g = qGreen(line[x]);
            const int b = qBlue(line[x]);
            if (r > 170 && r - g > 70 && r - b > 60) {
                found |= QRect(x, y, 1, 1);
            }
        }
    }
    return found;
}

/// A rectangle as the failure messages show it.
QString described(const QRect &rect)
{
    return QStringLiteral("%1,%2 %3x%4")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

/// The mean lightness of a picture's pixels, 0 (black) to 1 (white).
double meanLightness(const QImage &image)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            sum += image.pixelColor(x, y).lightnessF();
        }
    }
    return image.isNull() ? 1.0 : sum / (image.width() * image.height());
}

/// Whether `area` of `image` is all black (an empty terminal).
bool isBlank(const QImage &image, const QRect &area)
{
    QImage black(area.size(), QImage::Format_RGB32);
    black.fill(Qt::black);
    return !image.isNull() && difference(image.copy(area), black).isNull();
}

/// The middle of the card's "done" button in a picture of the card: the rows its accent
/// gradient fills across most of the width.
QPoint doneButton(const QImage &card)
{
    QList<int> rows;
    for (int y = 0; y < card.height(); ++y) {
        if (accentPixels(card, QRect(0, y, card.width(), 1)).width() > card.width() / 2) {
            rows << y;
        }
    }
    if (rows.isEmpty()) {
        return {};
    }
    return {card.width() / 2, (rows.first() + rows.last()) / 2};
}

/// The folders of a desktop's home under `root`; the runtime folder private, as the session's is.
QString makeHome(const QString &root)
{
    for (const char *folder : {"data/Brisklet", "config", "cache", "runtime", "services"}) {
        QDir().mkpath(root + u'/' + QLatin1String(folder));
    }
    QFile::setPermissions(root + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return root;
}

/// This machine's environment less its own session (its buses, folders, desktop and Qt's
/// choices), with the folders of `home` instead.
QProcessEnvironment sessionEnvironment(const QString &home, const QString &desktop)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &name : env.keys()) {
        if (name.startsWith(QLatin1String("XDG_")) || name.startsWith(QLatin1String("DBUS_")) ||
            name == QLatin1String("WAYLAND_DISPLAY") || name == QLatin1String("DISPLAY") ||
            name == QLatin1String("GSETTINGS_BACKEND") || name.startsWith(QLatin1String("QT_"))) {
            env.remove(name);
        }
    }
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), desktop);
    return env;
}

struct Window
{
    quint64 id = 0;
    QRect frame;
};

} // namespace

class DesktopsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void desktop_data();
    void desktop();
    void wayland();
    void cleanup();

private:
    /// Starts the X server, the buses and the shell; a reason to skip when it cannot.
    QString startShell(const Shell &shell);
    void stopAll();
    /// GNOME Shell starts in its overview, which covers every window and takes the keyboard:
    /// leaves it with the Escape key.
    bool leaveOverview();
    void startBrisklet();
    QString x(const QString &program, const QStringList &arguments) const
    {
        return run(program, arguments, m_environment);
    }
    /// The program's visible windows.
    QList<Window> briskletWindows() const;
    /// The screen less the panels, as the window manager publishes it.
    QRect workArea() const
    {
        const QStringList values =
            x("xprop", {"-root", "_NET_WORKAREA"}).section(u'=', 1).split(u',');
        if (values.size() < 4) {
            return m_screen;
        }
        return {values.at(0).toInt(), values.at(1).toInt(), values.at(2).toInt(),
                values.at(3).toInt()};
    }
    /// The screen, once it has stopped changing for a moment.
    QImage settledScreen();
    void saveScreen(const QString &name);
    /// A part of the screen for the gallery, when it asks for one.
    void galleryPicture(const QString &name, const QRect &area);
    void galleryPicture(const QImage &screen, const QString &name, const QRect &area);
    /// A click on the icon opens the popover next to it, on the panel's side, inside the
    /// screen; Escape closes it.
    void checkPopover(const Shell &shell, const QRect &icon, bool atTop, const QString &tag);
    bool nudge();
    /// The number of shapes the card that is coming up takes until it stands still: one when
    /// it simply appears, more while it grows into place.
    int entranceShapes();
    /// The compositor's picture of its output (weston-screenshooter); a null image when it gave
    /// none.
    QImage compositorScreen();
    /// The Xwayland display weston announced in its log, once it has.
    QString xwaylandDisplay(const QString &log);
    /// Starts a program of the test's session (a window of its own, for instance).
    QProcess *startClient(const QString &program, const QStringList &arguments);

    QTemporaryDir m_home;
    QProcessEnvironment m_environment;
    std::vector<std::unique_ptr<QProcess>> m_processes;
    std::unique_ptr<PrivateBus> m_session;
    std::unique_ptr<PrivateBus> m_system;
    QProcess m_app;
    xcb_connection_t *m_x = nullptr;
    QRect m_screen{0, 0, 1280, 800};
    quint16 m_port = 0;
    QString m_token;
    QString m_artifacts;
    /// The last popover checkPopover() opened, as the screen showed it.
    QImage m_popover;
};

void DesktopsTest::initTestCase()
{
    m_artifacts = QStringLiteral(BRISKLET_BINARY_DIR "/desktops");
    QDir().mkpath(m_artifacts);
}

void DesktopsTest::desktop_data()
{
    QTest::addColumn<int>("index");
    const QList<Shell> all = shells();
    for (int i = 0; i < all.size(); ++i) {
        QTest::newRow(qPrintable(all.at(i).name)) << i;
    }
}

QString DesktopsTest::startShell(const Shell &shell)
{
    for (const QString &program : QStringList{"Xvfb", "xdotool"} + shell.programs) {
        if (QStandardPaths::findExecutable(program).isEmpty()) {
            return program + QStringLiteral(" is not installed");
        }
    }
    const QString home = makeHome(m_home.filePath(shell.desktop));
    // Only the services this desktop starts by activation, from the machine's own files.
    for (const QString &service : shell.services) {
        const QString file = QStringLiteral("/usr/share/dbus-1/services/") + service + ".service";
        if (!QFile::link(file, home + QStringLiteral("/services/") + service + ".service")) {
            return file + QStringLiteral(" is missing");
        }
    }

    auto *xvfb = m_processes.emplace_back(std::make_unique<QProcess>()).get();
    endsWithTheTest(*xvfb);
    xvfb->start(QStringLiteral("Xvfb"),
                {"-displayfd", "1", "-nolisten", "tcp", "+extension", "GLX", "-screen", "0",
                 QStringLiteral("%1x%2x24").arg(m_screen.width()).arg(m_screen.height())});
    QByteArray number;
    while (!number.contains('\n') && xvfb->waitForReadyRead(10000)) {
        number += xvfb->readAllStandardOutput();
    }
    number = number.trimmed();
    if (number.isEmpty()) {
        return QStringLiteral("Xvfb did not start");
    }
    const QString display = QStringLiteral(":") + QString::fromLatin1(number);
    m_x = xcb_connect(qPrintable(display), nullptr);
    if (xcb_connection_has_error(m_x)) {
        return QStringLiteral("Xvfb turned the test away");
    }

    QProcessEnvironment env = sessionEnvironment(home, shell.desktop);
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("x11"));
    for (const QString &pair : shell.environment) {
        env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    }
    m_session = std::make_unique<PrivateBus>(home + QStringLiteral("/services"), env);
    if (m_session->address().isEmpty()) {
        return QStringLiteral("dbus-daemon did not start");
    }
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_session->address());
    if (shell.systemBus) {
        m_system = std::make_unique<PrivateBus>(QString(), env);
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_system->address());
    }
    m_environment = env;

    if (shell.desktop == QLatin1String("GNOME")) {
        // The extension that hosts status items, enabled before the shell reads its settings.
        x(QStringLiteral("gsettings"),
          {"set", "org.gnome.shell", "enabled-extensions", "['ubuntu-appindicators@ubuntu.com']"});
        x(QStringLiteral("gsettings"),
          {"set", "org.gnome.shell", "welcome-dialog-last-shown-version", "'999'"});
    }
    if (shell.desktop == QLatin1String("XFCE")) {
        // The packaged layout, as a first login copies it (else the panel asks what to do).
        const QString channel = home + QStringLiteral("/config/xfce4/xfconf/xfce-perchannel-xml");
        QDir().mkpath(channel);
        QFile::copy(QStringLiteral("/etc/xdg/xfce4/panel/default.xml"),
                    channel + QStringLiteral("/xfce4-panel.xml"));
    }

    for (const QStringList &command : shell.commands) {
        auto *process = m_processes.emplace_back(std::make_unique<QProcess>()).get();
        endsWithTheTest(*process);
        process->setProcessEnvironment(env);
        process->setStandardInputFile(QProcess::nullDevice());
        process->setStandardOutputFile(m_artifacts + u'/' + shell.desktop + u'-' + command.first() +
                                       QStringLiteral(".log"));
        process->setStandardErrorFile(m_artifacts + u'/' + shell.desktop + u'-' + command.first() +
                                      QStringLiteral(".log"));
        process->start(command.first(), command.mid(1));
        if (!process->waitForStarted(10000)) {
            return command.first() + QStringLiteral(" did not start");
        }
        if (process == m_processes.at(1).get()) {
            // The window manager first: it owns the screen before the panel asks for struts.
            QElapsedTimer waited;
            waited.start();
            while (!x("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains(u'#') &&
                   waited.elapsed() < 30000 && process->state() == QProcess::Running) {
                QThread::msleep(100);
            }
        }
    }
    // The panel is up once it holds the StatusNotifier watcher's name, or the tray's selection.
    QElapsedTimer waited;
    waited.start();
    QDBusConnection bus =
        QDBusConnection::connectToBus(m_session->address(), QStringLiteral("observer"));
    while (waited.elapsed() < 60000) {
        if (bus.interface()->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher"))) {
            break;
        }
        for (const auto &process : m_processes) {
            if (process->state() != QProcess::Running) {
                return process->program() + QStringLiteral(" ended: see ") + m_artifacts;
            }
        }
        QThread::msleep(200);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("observer"));
    if (waited.elapsed() >= 60000) {
        return QStringLiteral("no StatusNotifier host came up in 60 s");
    }
    for (const QStringList &command : shell.afterStart) {
        QThread::msleep(1000);
        x(command.first(), command.mid(1));
    }
    if (shell.desktop == QLatin1String("GNOME") && !leaveOverview()) {
        return QStringLiteral("GNOME Shell stayed in its overview");
    }
    return {};
}

bool DesktopsTest::leaveOverview()
{
    // The overview shows the wallpaper only in its thumbnails, on its own grey around them; the
    // desktop shows it at the screen's edge. The key may reach the shell before it listens, or
    // go to a banner of its own: it is pressed again until the wallpaper is back at the edge.
    const auto wallpaperAtTheEdge = [&] {
        const QColor edge = grab(m_x, QRect(4, m_screen.height() / 2, 1, 1)).pixelColor(0, 0);
        return edge.blue() - edge.red() > 40;
    };
    return QTest::qWaitFor(
        [&] {
            x(QStringLiteral("xdotool"), {"key", "Escape"});
            QTest::qWait(700);
            return wallpaperAtTheEdge();
        },
        20000);
}

void DesktopsTest::startBrisklet()
{
    const QString folder = m_environment.value(QStringLiteral("XDG_DATA_HOME")) + "/Brisklet";
    const FakeClock clock(QDateTime::currentDateTimeUtc());
    const DayFormatter formatter(QTimeZone::utc());
    AppState state = Store::defaultState(clock, formatter);
    state.settings.cooldownMinutes = 0;
    state.settings.alertIntensity = Settings::AlertIntensity::overlay;
    state.progress.completed.insert(state.exercises.first().id, 3);
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        state.settings.serverPort = probe.serverPort();
    }
    m_port = quint16(state.settings.serverPort);
    m_token = state.settings.serverToken;
    QFile file(folder + QStringLiteral("/state.json"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(state.encode());
    file.close();
    QFile finished(folder + QStringLiteral("/onboarding-finished"));
    QVERIFY(finished.open(QIODevice::WriteOnly));
    finished.close();

    QProcessEnvironment env = m_environment;
    if (!env.contains(QStringLiteral("WAYLAND_DISPLAY"))) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    }
    m_app.setProgram(QStringLiteral(BRISKLET_EXECUTABLE));
    m_app.setProcessEnvironment(env);
    m_app.setStandardInputFile(QProcess::nullDevice());
    m_app.setStandardOutputFile(m_artifacts + QStringLiteral("/brisklet.log"));
    m_app.setStandardErrorFile(m_artifacts + QStringLiteral("/brisklet.log"));
    endsWithTheTest(m_app);
    m_app.start();
    QVERIFY(m_app.waitForStarted(10000));
}

bool DesktopsTest::nudge()
{
    const QByteArray answer = loopback::exchange(
        m_port, loopback::eventRequest("start", m_token.toUtf8()), std::chrono::seconds(10));
    return answer.startsWith("HTTP/1.1 200");
}

QList<Window> DesktopsTest::briskletWindows() const
{
    QList<Window> windows;
    const QStringList ids =
        x("xdotool", {"search", "--onlyvisible", "--classname", "^brisklet$"}).split(u'\n');
    for (const QString &id : ids) {
        if (id.trimmed().isEmpty()) {
            continue;
        }
        Window window;
        window.id = id.trimmed().toULongLong();
        QRect frame;
        for (const QString &line :
             x("xdotool", {"getwindowgeometry", "--shell", id.trimmed()}).split(u'\n')) {
            const QString value = line.section(u'=', 1);
            if (line.startsWith("X=")) {
                frame.moveLeft(value.toInt());
            } else if (line.startsWith("Y=")) {
                frame.moveTop(value.toInt());
            } else if (line.startsWith("WIDTH=")) {
                frame.setWidth(value.toInt());
            } else if (line.startsWith("HEIGHT=")) {
                frame.setHeight(value.toInt());
            }
        }
        window.frame = frame;
        // Qt's own helper windows are 1x1 or off screen.
        if (frame.width() > 8 && frame.height() > 8 && m_screen.intersects(frame)) {
            windows << window;
        }
    }
    return windows;
}

int DesktopsTest::entranceShapes()
{
    // The card takes clicks only where it is drawn: its input shape follows it through its
    // entrance, as the window system holds it.
    QList<Window> windows;
    if (!QTest::qWaitFor([&] { return (windows = briskletWindows()).size() == 1; }, 10000)) {
        return 0;
    }
    const auto window = xcb_window_t(windows.first().id);
    const auto shape = [&] {
        QRect extents;
        xcb_shape_get_rectangles_reply_t *reply = xcb_shape_get_rectangles_reply(
            m_x, xcb_shape_get_rectangles(m_x, window, XCB_SHAPE_SK_INPUT), nullptr);
        if (reply) {
            const xcb_rectangle_t *rectangles = xcb_shape_get_rectangles_rectangles(reply);
            for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply); ++i) {
                extents |= QRect(rectangles[i].x, rectangles[i].y, rectangles[i].width,
                                 rectangles[i].height);
            }
            std::free(reply);
        }
        return extents;
    };
    QRect last = shape();
    int shapes = 1;
    QElapsedTimer waited;
    waited.start();
    QElapsedTimer still;
    still.start();
    while (waited.elapsed() < 10000 && still.elapsed() < 1500) {
        const QRect now = shape();
        if (now != last) {
            ++shapes;
            last = now;
            still.restart();
        }
        QThread::msleep(5);
    }
    return shapes;
}

QImage DesktopsTest::settledScreen()
{
    QImage last = grab(m_x, m_screen);
    QElapsedTimer waited;
    waited.start();
    int still = 0;
    while (still < 3 && waited.elapsed() < 15000) {
        QThread::msleep(300);
        const QImage now = grab(m_x, m_screen);
        still = now == last ? still + 1 : 0;
        last = now;
    }
    return last;
}

void DesktopsTest::saveScreen(const QString &name)
{
    grab(m_x, m_screen).save(m_artifacts + u'/' + name + QStringLiteral(".png"));
}

void DesktopsTest::galleryPicture(const QString &name, const QRect &area)
{
    galleryPicture(grab(m_x, m_screen), name, area);
}

void DesktopsTest::galleryPicture(const QImage &screen, const QString &name, const QRect &area)
{
    // scripts/gallery.sh asks for the pictures of the real desktops this way.
    const QString folder = qEnvironmentVariable("BRISKLET_DESKTOPS_GALLERY");
    if (!folder.isEmpty()) {
        screen.copy(area & m_screen).save(folder + u'/' + name + QStringLiteral(".png"));
    }
}

void DesktopsTest::checkPopover(const Shell &shell, const QRect &icon, bool atTop,
                                const QString &tag)
{
    // A click on the icon opens the popover next to it, inside the screen.
    const QPoint centre = icon.center();
    x("xdotool", {"mousemove", QString::number(centre.x()), QString::number(centre.y()), "click",
                  "--repeat", shell.doubleClick ? "2" : "1", "1"});
    QTRY_VERIFY_WITH_TIMEOUT(!briskletWindows().isEmpty(), 10000);
    QTest::qWait(500);
    const QList<Window> opened = briskletWindows();
    QCOMPARE(opened.size(), 1);
    const QRect popover = opened.first().frame;
    m_popover = grab(m_x, popover);
    saveScreen(tag + QStringLiteral("-popover"));
    galleryPicture(QStringLiteral("desktop-popover-") + tag,
                   popover.united(icon).adjusted(-24, -24, 24, 24));
    qInfo() << shell.name << "popover at" << popover;
    QVERIFY2(m_screen.contains(popover), qPrintable(described(popover)));
    // Off the screen's sides, not cut off at them, however near the icon sits.
    QVERIFY2(popover.left() > 0 && popover.right() < m_screen.right(),
             qPrintable(QStringLiteral("flush against a side at %1").arg(popover.left())));
    const int gap = atTop ? popover.top() - icon.bottom() : icon.top() - popover.bottom();
    QVERIFY2(gap >= 0 && gap <= 40, qPrintable(QString::number(gap)));
    QVERIFY2(popover.left() <= icon.right() + 20 && popover.right() >= icon.left() - 20,
             qPrintable(QString::number(popover.left())));
    x("xdotool", {"key", "Escape"});
    QTRY_VERIFY_WITH_TIMEOUT(briskletWindows().isEmpty(), 10000);
}

void DesktopsTest::desktop()
{
    QFETCH(int, index);
    const Shell shell = shells().at(index);
    const QString skip = startShell(shell);
    if (!skip.isEmpty()) {
        QSKIP(qPrintable(shell.name + QStringLiteral(": ") + skip));
    }
    const QString tag = shell.desktop.toLower();

    // The icon: what the panel shows once the program has started, and only there.
    const QImage before = settledScreen();
    startBrisklet();
    QTRY_VERIFY_WITH_TIMEOUT(!difference(before, grab(m_x, m_screen)).isEmpty(), 20000);
    QImage idle = settledScreen();
    QRect icon = accentPixels(idle, difference(before, idle));
    saveScreen(tag + QStringLiteral("-idle"));
    galleryPicture(QStringLiteral("desktop-tray-") + tag, icon.adjusted(-200, -14, 90, 14));
    qInfo() << shell.name << "icon at" << icon;
    QVERIFY2(!icon.isEmpty() && icon.width() <= 48 && icon.height() <= 48,
             qPrintable(QStringLiteral("no icon of ours where the panel changed: %1,%2 %3x%4")
                            .arg(icon.x())
                            .arg(icon.y())
                            .arg(icon.width())
                            .arg(icon.height())));
    if (shell.panelAtTop) {
        QVERIFY2(icon.top() < 60, qPrintable(QString::number(icon.top())));
    } else {
        QVERIFY2(icon.bottom() > m_screen.height() - 60, qPrintable(QString::number(icon.top())));
    }

    checkPopover(shell, icon, shell.panelAtTop, tag);
    if (QTest::currentTestFailed()) {
        return;
    }
    if (!shell.movePanel.isEmpty()) {
        // The same panel at the other edge: the popover opens on the other side of the icon.
        for (const QStringList &command : shell.movePanel) {
            x(command.first(), command.mid(1));
        }
        QTest::qWait(1000);
        idle = settledScreen();
        const QRect strip = shell.panelAtTop
                                ? QRect(0, m_screen.height() - 60, m_screen.width(), 60)
                                : QRect(0, 0, m_screen.width(), 60);
        icon = accentPixels(idle, strip);
        saveScreen(tag + QStringLiteral("-moved"));
        QVERIFY2(!icon.isEmpty(), "the icon is not in the moved panel");
        checkPopover(shell, icon, !shell.panelAtTop, tag + QStringLiteral("-moved"));
        if (QTest::currentTestFailed()) {
            return;
        }
    }
    const QPoint centre = icon.center();

    // A nudge while another program is full screen and has the keyboard: the card comes up at
    // the top right, above it, and the keyboard stays with it.
    QProcess reader;
    endsWithTheTest(reader);
    reader.setProcessEnvironment(m_environment);
    reader.start(QStringLiteral(BRISKLET_KEYREADER), {QStringLiteral("--fullscreen")});
    QString said;
    const auto readerSaid = [&](const QString &needle) {
        QElapsedTimer waited;
        waited.start();
        while (!said.contains(needle) && waited.elapsed() < 20000) {
            reader.waitForReadyRead(200);
            said += QString::fromLocal8Bit(reader.readAllStandardOutput());
        }
        return said.contains(needle);
    };
    QVERIFY(readerSaid(QStringLiteral("shown ")));
    const QString readerWindow = said.section(QStringLiteral("shown "), 1).section(u'\n', 0, 0);
    if (!readerSaid(QStringLiteral("ready "))) {
        // A window manager may refuse a window's own request; a pager's it grants.
        x("xdotool", {"windowactivate", readerWindow});
        QVERIFY(readerSaid(QStringLiteral("ready ")));
    }
    const QImage fullScreen = settledScreen();
    QVERIFY(nudge());
    const int moving = entranceShapes();
    qInfo() << shell.name << "entrance in" << moving << "shapes";
    QVERIFY2(moving > 1 || shell.lessMotion.isEmpty(), "the card did not move in");
    const bool cameUp = QTest::qWaitFor([&] { return briskletWindows().size() == 1; }, 10000);
    QTest::qWait(800);
    saveScreen(tag + QStringLiteral("-card"));
    QVERIFY2(cameUp && briskletWindows().size() == 1, "no card came up");
    const QRect card = briskletWindows().first().frame;
    saveScreen(tag + QStringLiteral("-card"));
    qInfo() << shell.name << "card at" << card;
    QVERIFY2(m_screen.right() - card.right() <= 12 && card.top() <= 60,
             qPrintable(described(card)));
    // On the screen, not under the full-screen window.
    const QRect shown = difference(fullScreen.copy(card), grab(m_x, card));
    galleryPicture(QStringLiteral("desktop-card-fullscreen-") + tag,
                   card.adjusted(-48, -36, 16, 36));
    QVERIFY2(shown.width() > card.width() / 2 && shown.height() > card.height() / 2,
             "the card is not on the screen above the full-screen window");
    x("xdotool", {"type", "--delay", "50", "ok"});
    QVERIFY2(readerSaid(QStringLiteral("text:ok")), "the card took the keyboard");
    reader.kill();
    reader.waitForFinished(5000);
    const QRect slot = icon.adjusted(-4, -4, 4, 4);
    QTRY_VERIFY_WITH_TIMEOUT(grab(m_x, slot) != idle.copy(slot), 5000);

    // A click on the card's "done" answers the nudge: the card goes.
    const QPoint done = doneButton(grab(m_x, card));
    QVERIFY2(!done.isNull(), "no done button on the card");
    x("xdotool", {"mousemove", QString::number(card.x() + done.x()),
                  QString::number(card.y() + done.y()), "click", "1"});
    QTRY_VERIFY_WITH_TIMEOUT(briskletWindows().isEmpty(), 10000);

    // The desktop's own quiet: a nudge meanwhile reaches the tray, and the card waits for the
    // quiet to end.
    if (shell.quiet) {
        QVERIFY(shell.quiet(m_environment, true));
        QTest::qWait(1500);
        QVERIFY(nudge());
        QTRY_VERIFY_WITH_TIMEOUT(grab(m_x, slot) != idle.copy(slot), 5000);
        QTest::qWait(2000);
        saveScreen(tag + QStringLiteral("-quiet"));
        QVERIFY2(briskletWindows().isEmpty(), "the card came up while the desktop asked for quiet");
        QVERIFY(shell.quiet(m_environment, false));
        QTRY_VERIFY_WITH_TIMEOUT(briskletWindows().size() == 1, 10000);
    } else {
        QVERIFY(nudge());
    }

    // The menu the panel draws: its last row, "Quit Brisklet", ends the program.
    // The icon pulses while the nudge is out: the screen never settles, but the work area does.
    QTest::qWait(500);
    const QImage withoutMenu = grab(m_x, m_screen);
    x("xdotool",
      {"mousemove", QString::number(centre.x()), QString::number(centre.y()), "click", "3"});
    QTest::qWait(1500);
    const QImage withMenu = grab(m_x, m_screen);
    saveScreen(tag + QStringLiteral("-menu"));
    // The panel lights the item up meanwhile: what changes there is not the menu.
    const QRect menu = difference(withoutMenu.copy(workArea()), withMenu.copy(workArea()))
                           .translated(workArea().topLeft());
    qInfo() << shell.name << "menu at" << menu;
    QVERIFY2(menu.height() > 100, "no menu came up");
    x("xdotool",
      {"mousemove", QString::number(menu.center().x()), QString::number(menu.bottom() - 12)});
    QTest::qWait(300);
    x("xdotool", {"click", "1"});
    if (!m_app.waitForFinished(5000)) {
        // A menu that does not fit (GTK measures it against where the panel was before it
        // moved) is cut short and scrolls: the click hit its arrow. Up from the top reaches its
        // last row there, as in every menu here.
        saveScreen(tag + QStringLiteral("-menu-scrolled"));
        x("xdotool", {"key", "Up", "Return"});
        QVERIFY(m_app.waitForFinished(10000));
    }
    QCOMPARE(m_app.exitCode(), 0);

    // The desktop's dark style and its switch for less motion, set while it runs: the program
    // started again follows both.
    if (shell.darkStyle.isEmpty()) {
        return;
    }
    for (const QStringList &command : shell.darkStyle + shell.lessMotion) {
        x(command.first(), command.mid(1));
    }
    QTest::qWait(1000);
    startBrisklet();
    const QRect around = icon.adjusted(-40, -40, 40, 40);
    QTRY_VERIFY_WITH_TIMEOUT(!accentPixels(grab(m_x, m_screen), around).isEmpty(), 20000);
    const QImage dark = settledScreen();
    icon = accentPixels(dark, around);
    galleryPicture(dark, QStringLiteral("desktop-tray-") + tag + QStringLiteral("-dark"),
                   icon.adjusted(-200, -14, 90, 14));
    checkPopover(shell, icon, icon.top() < m_screen.height() / 2, tag + QStringLiteral("-dark"));
    if (QTest::currentTestFailed()) {
        return;
    }
    const double lightness = meanLightness(m_popover);
    qInfo() << shell.name << "dark popover lightness" << lightness;
    QVERIFY2(lightness < 0.4,
             qPrintable(QStringLiteral("the popover stays light: %1").arg(lightness)));
    if (!shell.lessMotion.isEmpty()) {
        QVERIFY(nudge());
        const int still = entranceShapes();
        qInfo() << shell.name << "entrance without motion in" << still << "shapes";
        QCOMPARE(still, 1);
        QCOMPARE(briskletWindows().size(), 1);
    }
}

QProcess *DesktopsTest::startClient(const QString &program, const QStringList &arguments)
{
    auto *process = m_processes.emplace_back(std::make_unique<QProcess>()).get();
    endsWithTheTest(*process);
    process->setProcessEnvironment(m_environment);
    process->setStandardInputFile(QProcess::nullDevice());
    const QString log = m_artifacts + QStringLiteral("/wayland-") + QFileInfo(program).fileName() +
                        QStringLiteral(".log");
    process->setStandardOutputFile(log, QIODevice::Append);
    process->setStandardErrorFile(log, QIODevice::Append);
    process->start(program, arguments);
    return process;
}

QString DesktopsTest::xwaylandDisplay(const QString &log)
{
    QString display;
    const bool announced = QTest::qWaitFor(
        [&] {
            QFile file(log);
            if (file.open(QIODevice::ReadOnly)) {
                const QString text = QString::fromLocal8Bit(file.readAll());
                // weston ends that line without a newline: the next message follows on it.
                const QRegularExpressionMatch match =
                    QRegularExpression(QStringLiteral("listening on display (:\\d+)")).match(text);
                if (match.hasMatch()) {
                    display = match.captured(1);
                }
            }
            return !display.isEmpty();
        },
        20000);
    return announced ? display : QString();
}

QImage DesktopsTest::compositorScreen()
{
    // The screenshooter names its picture after the time: one folder for each picture.
    QTemporaryDir folder(m_home.filePath(QStringLiteral("shot-XXXXXX")));
    QProcess shooter;
    endsWithTheTest(shooter);
    shooter.setProcessEnvironment(m_environment);
    shooter.setWorkingDirectory(folder.path());
    shooter.start(QStringLiteral("weston-screenshooter"), {});
    if (!shooter.waitForFinished(10000)) {
        shooter.kill();
        shooter.waitForFinished(2000);
        return {};
    }
    const QStringList pictures = QDir(folder.path()).entryList({QStringLiteral("*.png")});
    if (pictures.isEmpty()) {
        return {};
    }
    return QImage(folder.filePath(pictures.first())).convertToFormat(QImage::Format_RGB32);
}

void DesktopsTest::wayland()
{
    // weston with its headless output, drawing in memory (the pixman renderer: the headless
    // default draws nothing a screenshot could show), Xwayland for the program, and --debug for
    // the screenshooter, which weston otherwise refuses.
    for (const char *program :
         {"weston", "weston-screenshooter", "weston-terminal", "Xwayland", "xdotool"}) {
        if (QStandardPaths::findExecutable(QLatin1String(program)).isEmpty()) {
            QSKIP(qPrintable(QLatin1String(program) + QStringLiteral(" is not installed")));
        }
    }
    const QString home = makeHome(m_home.filePath(QStringLiteral("weston")));
    m_environment = sessionEnvironment(home, QStringLiteral("weston"));
    m_session = std::make_unique<PrivateBus>(home + QStringLiteral("/services"), m_environment);
    QVERIFY(!m_session->address().isEmpty());
    m_environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_session->address());
    const QString socket = QStringLiteral("brisklet-%1").arg(QCoreApplication::applicationPid());
    const QString log = m_artifacts + QStringLiteral("/wayland-weston.log");
    QFile::remove(log);
    QProcess *weston = startClient(
        QStringLiteral("weston"),
        {"--backend=headless-backend.so", "--use-pixman", "--xwayland", "--debug", "--idle-time=0",
         "--socket=" + socket, "--log=" + log, QStringLiteral("--width=%1").arg(m_screen.width()),
         QStringLiteral("--height=%1").arg(m_screen.height())});
    QVERIFY(weston->waitForStarted(10000));
    const QString display = xwaylandDisplay(log);
    if (display.isEmpty()) {
        QSKIP("weston did not start here with Xwayland: see wayland-weston.log");
    }
    m_environment.insert(QStringLiteral("WAYLAND_DISPLAY"), socket);
    m_environment.insert(QStringLiteral("DISPLAY"), display);
    m_environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    QTRY_VERIFY_WITH_TIMEOUT(!compositorScreen().isNull(), 20000);

    // A native window over the output, the program through Xwayland over it. (weston keeps a
    // full-screen window above every window of Xwayland: there the card cannot come up.)
    startClient(QStringLiteral("weston-terminal"), {"--maximized", "--shell=/bin/cat"});
    const QRect inside(m_screen.width() - 420, 80, 400, 240);
    QImage covered;
    QTRY_VERIFY2_WITH_TIMEOUT(isBlank(covered = compositorScreen(), inside),
                              "the terminal did not come up", 20000);
    startBrisklet();
    QTRY_VERIFY_WITH_TIMEOUT(nudge(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(briskletWindows().size() == 1, 20000);
    // What the compositor shows there once the entrance is over: the card, not the terminal.
    // The window may still be taking its size when it first shows.
    QRect card;
    const auto drawsCard = [&](const QImage &screen) {
        const QRect drawn = difference(covered.copy(card), screen.copy(card));
        return !doneButton(screen.copy(card)).isNull() && drawn.width() > card.width() / 2 &&
               drawn.height() > card.height() / 2;
    };
    QImage shown;
    const bool showsCard = QTest::qWaitFor(
        [&] {
            const QList<Window> windows = briskletWindows();
            card = windows.isEmpty() ? QRect() : windows.first().frame;
            return drawsCard(shown = compositorScreen());
        },
        10000);
    shown.save(m_artifacts + QStringLiteral("/wayland-card.png"));
    qInfo() << "weston card at" << card;
    QVERIFY2(m_screen.right() - card.right() <= 12 && card.top() <= 60,
             qPrintable(described(card)));
    QVERIFY2(showsCard, "the card is not above the native window");
    QTest::qWait(500);
    shown = compositorScreen();
    galleryPicture(shown, QStringLiteral("desktop-card-wayland"), card.adjusted(-160, -4, 4, 60));

    // A native window that opens later, on top of the first, leaves it above as well. (Its
    // larger cursor tells it from the first.)
    startClient(QStringLiteral("weston-terminal"),
                {"--maximized", "--font-size=40", "--shell=/bin/cat"});
    const QRect cursor(0, 60, 120, 80);
    QImage raised;
    QTRY_VERIFY2_WITH_TIMEOUT((raised = compositorScreen()).copy(cursor) != covered.copy(cursor),
                              "the second terminal did not come up", 20000);
    raised.save(m_artifacts + QStringLiteral("/wayland-raised.png"));
    QVERIFY2(drawsCard(raised), "a native window opened later covers the card");

    // Clicks reach it: "done" answers the nudge and the card goes.
    const QPoint done = card.topLeft() + doneButton(raised.copy(card));
    x("xdotool", {"mousemove", QString::number(done.x()), QString::number(done.y()), "click", "1"});
    QTRY_VERIFY_WITH_TIMEOUT(briskletWindows().isEmpty(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!drawsCard(compositorScreen()), 10000);
}

void DesktopsTest::cleanup()
{
    stopAll();
}

void DesktopsTest::stopAll()
{
    if (m_app.state() != QProcess::NotRunning) {
        m_app.terminate();
        if (!m_app.waitForFinished(5000)) {
            m_app.kill();
            m_app.waitForFinished(5000);
        }
    }
    for (auto it = m_processes.rbegin(); it != m_processes.rend(); ++it) {
        QProcess &process = **it;
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(5000)) {
                process.kill();
                process.waitForFinished(5000);
            }
        }
    }
    m_processes.clear();
    if (m_x) {
        xcb_disconnect(m_x);
        m_x = nullptr;
    }
    m_session.reset();
    m_system.reset();
}

QTEST_GUILESS_MAIN(DesktopsTest)
#include "tst_desktops.moc"
