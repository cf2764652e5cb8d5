#pragma once

#include <QObject>
#include <QPalette>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QDBusMessage;
class QFileSystemWatcher;

/// The palette the running desktop asks for where Qt's own platform theme does not read it:
/// GNOME's style (org.gnome.desktop.interface color-scheme "prefer-dark"), XFCE's theme (the
/// xsettings channel's /Net/ThemeName, dark by its name, as GTK's dark variants are named) and
/// LXQt's palette (the [Palette] colours of lxqt.conf, which LXQt's own Qt plugin hands to its
/// applications). KDE's colours Qt reads from kdeglobals itself.
///
/// While the desktop asks for dark and Qt's palette is a light one, the application takes a
/// dark palette; LXQt's colours it takes as they are. When the desktop asks for nothing again,
/// Qt's palette is back. Only the running desktop (XDG_CURRENT_DESKTOP) is read: the settings
/// of the others stay on the account when they do not run.
class DesktopPalette : public QObject
{
    Q_OBJECT

public:
    /// Where each desktop's setting is read from; an empty answer is "not set".
    struct Readers
    {
        /// GNOME's color-scheme, as gsettings prints it ("'prefer-dark'").
        std::function<QString()> gnomeColorScheme;
        /// XFCE's /Net/ThemeName.
        std::function<QString()> xfceThemeName;
        /// The path of LXQt's lxqt.conf.
        std::function<QString()> lxqtConfig;
    };

    /// Reads through `readers` for the desktops named in `desktops` (tests).
    DesktopPalette(QStringList desktops, Readers readers, QObject *parent = nullptr);
    /// Qt's palette until followDesktop(): the reads wait until the launch is done.
    static std::unique_ptr<DesktopPalette> deferred(QObject *parent = nullptr);

    /// Reads the running desktop from now on, and follows its changes.
    void followDesktop();
    /// Reads the settings again and sets the application palette they ask for.
    void refresh();

    /// The palette the desktop's settings ask for instead of `own`; none where `own` stands.
    std::optional<QPalette> wanted(const QPalette &own) const;

    /// The dark palette for a desktop that asks for dark and whose colours Qt does not read.
    static QPalette darkPalette();
    /// Whether gsettings' answer for color-scheme asks for dark.
    static bool prefersDark(const QString &colorScheme);
    /// Whether a GTK theme is a dark one by its name ("Adwaita-dark", "Greybird-dark").
    static bool isDarkThemeName(const QString &name);
    /// The palette of an lxqt.conf's [Palette] group; none without its window colour.
    static std::optional<QPalette> lxqtPalette(const QString &configPath);

private slots:
    // QtDBus delivers bus signals to slots named by signature only.
    void onDconfNotify(const QDBusMessage &message);
    void onXfconfPropertyChanged(const QDBusMessage &message);

private:
    bool runs(const QString &desktop) const;
    static Readers desktopReaders();

    QStringList m_desktops;
    Readers m_readers;
    QString m_gnomeColorScheme;
    QString m_xfceThemeName;
    std::optional<QPalette> m_lxqtPalette;
    /// Qt's palette from before ours was set; none while ours is not.
    std::optional<QPalette> m_own;
    QFileSystemWatcher *m_lxqtWatcher = nullptr;
};
