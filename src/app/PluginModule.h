#pragma once

#include <QPluginLoader>
#include <QString>
#include <QStringList>

class QObject;

/// One of the program's own modules (a shared object beside the program, or in lib/brisklet
/// when installed), loaded on the first instance() and kept for the life of the process: what
/// it brings (Qt Multimedia, Qt Charts) is mapped only once something needs it.
///
/// Every symbol is resolved at load, so that a module that does not fit the program is refused
/// at once rather than failing at its first call.
class PluginModule
{
public:
    /// `fileName` without a folder; `folders` are tried in order.
    PluginModule(QString fileName, QStringList folders);
    ~PluginModule();
    PluginModule(const PluginModule &) = delete;
    PluginModule &operator=(const PluginModule &) = delete;

    /// The module's root object, loading it on the first call; null when it cannot be loaded
    /// (that answer is kept: the module is tried once).
    QObject *instance();
    bool isLoaded() const { return m_instance != nullptr; }

    /// Next to the program (the build tree), then the installed place beside bin/.
    static QStringList defaultFolders();

private:
    QString m_fileName;
    QStringList m_folders;
    QPluginLoader m_loader;
    bool m_tried = false;
    QObject *m_instance = nullptr;
};
