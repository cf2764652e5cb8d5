#pragma once

#include <QObject>
#include <QString>

/// Starts the application when the user logs in, through an XDG autostart entry
/// ("brisklet.desktop" in $XDG_CONFIG_HOME/autostart) that runs the program that is running now.
///
/// The entry is the only record of the choice: whether launching at login is on is read from
/// that file each time it is asked, so a change made in the desktop's own startup settings shows
/// here too, and nothing of it goes into the state file.
class LaunchAtLogin : public QObject
{
    Q_OBJECT

public:
    /// `configFolder` is the user's configuration folder ($XDG_CONFIG_HOME); `program` the
    /// absolute path of the executable the entry starts.
    LaunchAtLogin(QString configFolder, QString program, QObject *parent = nullptr);

    /// The user's configuration folder, and the running program.
    static QString defaultConfigFolder();
    static QString runningProgram();

    QString entryPath() const;

    /// Whether the entry exists and the desktop would run it (not Hidden, not switched off in
    /// GNOME's way).
    bool isEnabled() const;

    /// Writes or removes the entry. Returns false, with lastError() saying why, when the
    /// entry could not be written or removed; changed() follows a change that took effect.
    bool setEnabled(bool enabled);
    QString lastError() const { return m_lastError; }

    /// The entry's text for a program.
    static QByteArray entryText(const QString &program);
    /// One argument of an Exec line, quoted and escaped as desktop entries need it.
    static QString execArgument(const QString &argument);

signals:
    void changed(bool enabled);

private:
    QString m_configFolder;
    QString m_program;
    QString m_lastError;
};
