#include "model/LaunchAtLogin.h"

#include "model/AtomicWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

LaunchAtLogin::LaunchAtLogin(QString configFolder, QString program, QObject *parent)
    : QObject(parent), m_configFolder(std::move(configFolder)), m_program(std::move(program))
{}

QString LaunchAtLogin::defaultConfigFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString LaunchAtLogin::runningProgram()
{
    return QCoreApplication::applicationFilePath();
}

QString LaunchAtLogin::entryPath() const
{
    return m_configFolder + QStringLiteral("/autostart/brisklet.desktop");
}

bool LaunchAtLogin::isEnabled() const
{
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    // Only the main group counts; a key in an action group would not switch the entry off.
    bool inMainGroup = false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.startsWith('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup) {
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (equals < 0) {
            continue;
        }
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed();
        if ((key == "Hidden" && value == "true") ||
            (key == "X-GNOME-Autostart-enabled" && value == "false")) {
            return false;
        }
    }
    return true;
}

bool LaunchAtLogin::setEnabled(bool enabled)
{
    m_lastError.clear();
    const bool wasEnabled = isEnabled();
    if (enabled) {
        if (!QDir().mkpath(m_configFolder + QStringLiteral("/autostart"))) {
            m_lastError = tr("The folder %1 could not be created.")
                              .arg(QDir::toNativeSeparators(m_configFolder + "/autostart"));
            return false;
        }
        // Written even when an entry exists: it then starts the program that runs now.
        m_lastError = AtomicWriter::write(entryPath(), entryText(m_program),
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ReadGroup | QFileDevice::ReadOther);
        if (!m_lastError.isEmpty()) {
            return false;
        }
    } else {
        QFile entry(entryPath());
        if (entry.exists() && !entry.remove()) {
            m_lastError = entry.errorString();
            return false;
        }
    }
    if (wasEnabled != enabled) {
        emit changed(enabled);
    }
    return true;
}

QString LaunchAtLogin::execArgument(const QString &argument)
{
    // Inside double quotes the Exec syntax escapes ", `, $ and \ with a backslash; then the
    // value as a whole is a desktop entry string, where a backslash is written twice. A
    // percent sign would be a field code: %%.
    QString quoted;
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$') {
            quoted += QStringLiteral("\\\\");
        } else if (c == u'\\') {
            quoted += QStringLiteral("\\\\\\");
        } else if (c == u'%') {
            quoted += u'%';
        } else if (c == u'\n' || c == u'\t' || c == u'\r') {
            // Would break the line of the entry; an escape keeps the file one entry.
            quoted += c == u'\n'   ? QStringLiteral("\\n")
                      : c == u'\t' ? QStringLiteral("\\t")
                                   : QStringLiteral("\\r");
            continue;
        }
        quoted += c;
    }
    return u'"' + quoted + u'"';
}

QByteArray LaunchAtLogin::entryText(const QString &program)
{
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Brisklet\n"
                                        "Comment=Short activities while your coding agents work\n"
                                        "Exec=%1\n"
                                        "Icon=com.brisklet.Brisklet\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(execArgument(program));
    return text.toUtf8();
}
