/*
 * Finds a plugin file in an ordered list of folders, loads it on first request and remembers the
 * outcome, success or failure.
 */
#include "app/PluginModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

PluginModule::PluginModule(QString fileName, QStringList folders)
    : m_fileName(std::move(fileName)), m_folders(std::move(folders))
{}

// The loader is not unloaded: objects made by the module may still be alive.
PluginModule::~PluginModule() = default;

QStringList PluginModule::defaultFolders()
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    return {programFolder, QDir::cleanPath(programFolder + QStringLiteral("/../lib/brisklet"))};
}

QObject *PluginModule::instance()
{
    if (m_tried) {
        return m_instance;
    }
    // Set before the search, so that a failed one is not repeated and later calls return the
    // stored null.
    m_tried = true;
    m_loader.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    for (const QString &folder : std::as_const(m_folders)) {
        const QString path = QDir(folder).filePath(m_fileName);
        // A folder without the file is passed over silently; only a file that fails to load is
        // warned about, and the search then goes on.
        if (!QFileInfo(path).isFile()) {
            continue;
        }
        m_loader.setFileName(path);
        m_instance = m_loader.instance();
        if (m_instance) {
            break;
        }
        qWarning("Brisklet: %s", qPrintable(m_loader.errorString()));
    }
    return m_instance;
}
