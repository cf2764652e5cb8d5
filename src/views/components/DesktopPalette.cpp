/*
 * Turns the running desktop's colour settings into an application palette and puts Qt's own back
 * when they ask for nothing. followDesktop() picks the desktops and readers, subscribes to their
 * change signals, then calls refresh(); each later signal leads to refresh() again, directly or
 * after a check of its arguments. refresh() stores what the readers answer, lets wanted() choose a
 * palette from it and applies the result. m_own ties the runs together: it holds Qt's palette for
 * as long as a replacement is set.
 */
#include "views/components/DesktopPalette.h"

#include "views/components/GSettings.h"
#include "views/components/Theme.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSettings>
#include <QStandardPaths>

namespace {

const QString gnomeInterface = QStringLiteral("org.gnome.desktop.interface");
const QString gnomeFolder = QStringLiteral("/org/gnome/desktop/interface/");
const QString xfconfService = QStringLiteral("org.xfce.Xfconf");
const QString xfconfPath = QStringLiteral("/org/xfce/Xfconf");
const QString xsettingsChannel = QStringLiteral("xsettings");
const QString themeNameProperty = QStringLiteral("/Net/ThemeName");

/// A desktop's settings answer in milliseconds; one that hangs must not hold the program.
constexpr int readTimeoutMs = 1000;

// Blocks the calling thread until xfconf answers or the timeout passes. An error reply, a timeout
// and a reply without arguments all give an empty string, which reads as "not set" further on.
QString readXfconf(const QString &channel, const QString &property)
{
    QDBusMessage call = QDBusMessage::createMethodCall(xfconfService, xfconfPath, xfconfService,
                                                       QStringLiteral("GetProperty"));
    call << channel << property;
    const QDBusMessage reply =
        QDBusConnection::sessionBus().call(call, QDBus::Block, readTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return {};
    }
    QVariant value = reply.arguments().constFirst();
    // A D-Bus variant arrives wrapped in a QDBusVariant, which toString() cannot convert; the
    // value inside has to be taken out first.
    if (value.metaType() == QMetaType::fromType<QDBusVariant>()) {
        value = value.value<QDBusVariant>().variant();
    }
    return value.toString();
}

// A missing key or unreadable text gives an invalid QColor, which callers must test for with
// isValid().
QColor readableColor(const QSettings &settings, const char *key)
{
    return QColor(settings.value(QLatin1String("Palette/") + QLatin1String(key)).toString());
}

} // namespace

DesktopPalette::DesktopPalette(QStringList desktops, Readers readers, QObject *parent)
    : QObject(parent), m_desktops(std::move(desktops)), m_readers(std::move(readers))
{}

// With no desktops and no readers, runs() is false for each desktop, so a refresh() before
// followDesktop() finds nothing to apply.
std::unique_ptr<DesktopPalette> DesktopPalette::deferred(QObject *parent)
{
    return std::make_unique<DesktopPalette>(QStringList(), Readers{}, parent);
}

void DesktopPalette::followDesktop()
{
    // The variable may name several desktops: "ubuntu:GNOME" becomes two entries, and runs() then
    // matches GNOME by the second one, whatever its case.
    m_desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts);
    m_readers = desktopReaders();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && runs(QStringLiteral("GNOME"))) {
        // dconf's writer tells of every key it writes; gsettings is asked again for ours.
        bus.connect(QStringLiteral("ca.desrt.dconf"), QStringLiteral("/ca/desrt/dconf/Writer/user"),
                    QStringLiteral("ca.desrt.dconf.Writer"), QStringLiteral("Notify"), this,
                    SLOT(onDconfNotify(QDBusMessage)));
    }
    if (bus.isConnected() && runs(QStringLiteral("XFCE"))) {
        bus.connect(xfconfService, xfconfPath, xfconfService, QStringLiteral("PropertyChanged"),
                    this, SLOT(onXfconfPropertyChanged(QDBusMessage)));
    }
    if (runs(QStringLiteral("LXQt"))) {
        // The settings program writes a new file in place of the old: the folder is watched.
        const QString folder =
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
            QStringLiteral("/lxqt");
        // QFileSystemWatcher cannot watch a path that does not exist, so the folder is made before
        // the watcher is given it.
        QDir().mkpath(folder);
        m_lxqtWatcher = new QFileSystemWatcher({folder}, this);
        connect(m_lxqtWatcher, &QFileSystemWatcher::directoryChanged, this,
                &DesktopPalette::refresh);
    }
    // Last, after the subscriptions: a setting changed during this first read still sends its
    // signal and is read again.
    refresh();
}

bool DesktopPalette::runs(const QString &desktop) const
{
    return m_desktops.contains(desktop, Qt::CaseInsensitive);
}

void DesktopPalette::refresh()
{
    // Each reader is tested before its call, since calling an empty std::function throws. A
    // desktop that does not run has its stored value emptied here, so nothing old reaches
    // wanted().
    m_gnomeColorScheme = runs(QStringLiteral("GNOME")) && m_readers.gnomeColorScheme
                             ? m_readers.gnomeColorScheme()
                             : QString();
    m_xfceThemeName = runs(QStringLiteral("XFCE")) && m_readers.xfceThemeName
                          ? m_readers.xfceThemeName()
                          : QString();
    m_lxqtPalette = runs(QStringLiteral("LXQt")) && m_readers.lxqtConfig
                        ? lxqtPalette(m_readers.lxqtConfig())
                        : std::nullopt;
    // Without a QApplication there is no widget palette to set, but the values stored above still
    // let wanted() answer.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        return;
    }
    // The choice is made against Qt's palette, not the one now in force. Were our dark palette
    // taken as `own`, a second refresh would find it dark already, want nothing and switch back to
    // light, although the desktop still asks for dark.
    const QPalette own = m_own ? *m_own : QApplication::palette();
    if (const std::optional<QPalette> palette = wanted(own)) {
        m_own = own;
        QApplication::setPalette(*palette);
    } else if (m_own) {
        // Reached when a replacement is in force but no longer wanted. Clearing m_own afterwards
        // makes the next refresh start from the application's current palette again.
        QApplication::setPalette(*m_own);
        m_own.reset();
    }
}

// LXQt's colours come first and apply whether `own` is light or dark. A request for dark from
// GNOME or XFCE counts only against a light `own`; a palette that is already dark stays as it is.
std::optional<QPalette> DesktopPalette::wanted(const QPalette &own) const
{
    if (m_lxqtPalette) {
        return m_lxqtPalette;
    }
    if ((prefersDark(m_gnomeColorScheme) || isDarkThemeName(m_xfceThemeName)) &&
        !Theme::isDark(own)) {
        return darkPalette();
    }
    return std::nullopt;
}

QPalette DesktopPalette::darkPalette()
{
    // GNOME's dark style, which the GTK applications beside ours take on these desktops.
    const QColor window(0x24, 0x24, 0x24);
    const QColor text(0xf6, 0xf5, 0xf4);
    // This constructor derives a full set of shades from the window colour, so roles not set
    // below, such as Mid or Shadow, suit a dark window too.
    QPalette palette(window);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    palette.setColor(QPalette::AlternateBase, QColor(0x2a, 0x2a, 0x2a));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0x30, 0x30, 0x30));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::ToolTipBase, QColor(0x38, 0x38, 0x38));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xe4));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0x78, 0xae, 0xed));
    palette.setColor(QPalette::PlaceholderText, QColor(0x9a, 0x99, 0x96));
    // Must follow the calls above: setColor() without a group writes all groups, Disabled
    // included, and would overwrite these greys.
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, QColor(0x7b, 0x7b, 0x7b));
    }
    return palette;
}

bool DesktopPalette::prefersDark(const QString &colorScheme)
{
    // The single quotes belong to the text gsettings prints, so a bare prefer-dark does not match,
    // and neither does 'default'.
    return colorScheme.trimmed() == QLatin1String("'prefer-dark'");
}

// The word must stand apart in the name: "Greybird-dark", "Arc-Darker" and "Foo-Dark-Blue" match
// in any case, while "Darkness" and "Foodark" do not.
bool DesktopPalette::isDarkThemeName(const QString &name)
{
    const QString lower = name.trimmed().toLower();
    return lower.endsWith(QLatin1String("-dark")) || lower.endsWith(QLatin1String("_dark")) ||
           lower.endsWith(QLatin1String("-darker")) || lower == QLatin1String("dark") ||
           lower.contains(QLatin1String("-dark-"));
}

// The window colour decides whether there is a palette at all, because the other shades are
// derived from it. An empty path, a missing file or an unreadable window colour gives none, and
// wanted() goes on to its other rules.
std::optional<QPalette> DesktopPalette::lxqtPalette(const QString &configPath)
{
    if (configPath.isEmpty() || !QFileInfo::exists(configPath)) {
        return std::nullopt;
    }
    const QSettings settings(configPath, QSettings::IniFormat);
    const QColor window = readableColor(settings, "window_color");
    if (!window.isValid()) {
        return std::nullopt;
    }
    // The roles LXQt's settings offer; the shades between them Qt derives from the window.
    QPalette palette(window);
    // An absent or unreadable colour leaves the role as derived from the window colour, so a
    // partly filled [Palette] group still gives a complete palette.
    const auto set = [&](QPalette::ColorRole role, const char *key) {
        const QColor color = readableColor(settings, key);
        if (color.isValid()) {
            palette.setColor(QPalette::All, role, color);
        }
    };
    set(QPalette::Window, "window_color");
    set(QPalette::Button, "window_color");
    set(QPalette::WindowText, "window_text_color");
    set(QPalette::ButtonText, "window_text_color");
    set(QPalette::Base, "base_color");
    set(QPalette::AlternateBase, "base_color");
    set(QPalette::Text, "text_color");
    set(QPalette::Highlight, "highlight_color");
    set(QPalette::HighlightedText, "highlighted_text_color");
    set(QPalette::Link, "link_color");
    set(QPalette::LinkVisited, "link_visited_color");
    set(QPalette::ToolTipBase, "window_color");
    set(QPalette::ToolTipText, "window_text_color");
    // Computed once the file's colours are in place, since it is taken from this palette, and
    // written after them because `set` fills the Disabled group as well.
    const QColor dimmed = Theme::secondary(palette);
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, dimmed);
    }
    return palette;
}

void DesktopPalette::onDconfNotify(const QDBusMessage &message)
{
    // Notify(prefix, changes, tag): a key of GNOME's interface folder, or the folder itself.
    const QList<QVariant> arguments = message.arguments();
    // The prefix is compared both ways. "/org/gnome/desktop/interface/color-scheme" lies inside
    // the folder, and "/org/gnome/desktop/" is a parent whose changes may include it;
    // "/org/gnome/shell/" passes neither test and causes no read.
    if (!arguments.isEmpty() && (arguments.constFirst().toString().startsWith(gnomeFolder) ||
                                 gnomeFolder.startsWith(arguments.constFirst().toString()))) {
        refresh();
    }
}

void DesktopPalette::onXfconfPropertyChanged(const QDBusMessage &message)
{
    const QList<QVariant> arguments = message.arguments();
    // The channel and property come first in the signal. The size test comes before at(1), which
    // must not be called on a shorter list.
    if (arguments.size() >= 2 && arguments.at(0).toString() == xsettingsChannel &&
        arguments.at(1).toString() == themeNameProperty) {
        refresh();
    }
}

// Nothing is read here: the functions run at each refresh(), so every call asks for the current
// value.
DesktopPalette::Readers DesktopPalette::desktopReaders()
{
    Readers readers;
    readers.gnomeColorScheme = [] {
        return GSettings::get(gnomeInterface, QStringLiteral("color-scheme"));
    };
    readers.xfceThemeName = [] { return readXfconf(xsettingsChannel, themeNameProperty); };
    readers.lxqtConfig = [] {
        // locate() gives an empty path when no configuration folder holds the file, which
        // lxqtPalette() answers with no palette.
        return QStandardPaths::locate(QStandardPaths::GenericConfigLocation,
                                      QStringLiteral("lxqt/lxqt.conf"));
    };
    return readers;
}
