/*
 * Gathers what may be wrong (store, server callback, port move, dismissal) into one Conditions
 * value and has MessageRows::rowsFor turn it into rows. The last list is kept, and rowsChanged
 * goes out only when a fresh list differs. Dismissals and port moves change a field and then take
 * the same path through refresh(), as do the store's changes, one event loop turn later.
 */
#include "views/MessageRowsSource.h"

#include "agents/LocalHTTPServer.h"
#include "model/Store.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

MessageRowsSource::MessageRowsSource(Store &store, ServerFailure serverFailure,
                                     std::function<void()> openHooksSettings,
                                     FolderOpener openFolder, QObject *parent)
    : QObject(parent), m_store(store), m_serverFailure(std::move(serverFailure)),
      m_openHooksSettings(std::move(openHooksSettings)), m_openFolder(std::move(openFolder))
{
    if (!m_openFolder) {
        m_openFolder = [](const QString &folder) {
            QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
        };
    }
    // A save reports its result after the change it writes: look on the next turn.
    connect(&m_store, &Store::stateChanged, this, [this] {
        // Several changes in one turn share one look: three stateChanged signals queue a single
        // refresh().
        if (m_refreshQueued) {
            return;
        }
        m_refreshQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before refresh(), so that a state change made by a rowsChanged listener
                // can queue another look.
                m_refreshQueued = false;
                refresh();
            },
            Qt::QueuedConnection);
    });
    // Filled directly, without a signal: nothing can be connected to this object yet.
    m_rows = MessageRows::rowsFor(conditions());
}

QString MessageRowsSource::serverFailure(const LocalHTTPServer *server)
{
    // Before a start and after a stop nothing went wrong, whatever words the server uses.
    if (!server || server->state() != LocalHTTPServer::State::failed) {
        return QString();
    }
    return server->lastError();
}

MessageRows::Conditions MessageRowsSource::conditions() const
{
    MessageRows::Conditions conditions;
    // Once dismissed, the field keeps its default and the store is not asked for the backup.
    if (!m_keptFileDismissed) {
        conditions.keptStateFile = m_store.unreadableFileBackup();
    }
    conditions.saveError = m_store.lastSaveSucceeded() ? QString() : m_store.lastSaveError();
    conditions.serverError = m_serverFailure ? m_serverFailure() : QString();
    conditions.portMove = m_portMove;
    return conditions;
}

void MessageRowsSource::refresh()
{
    const QList<MessageRows::Row> rows = MessageRows::rowsFor(conditions());
    if (rows == m_rows) {
        return;
    }
    // Stored before the signal, because listeners read rows() while they handle it.
    m_rows = rows;
    emit rowsChanged();
}

void MessageRowsSource::trigger(const MessageRows::Row &row)
{
    switch (row.action) {
    case MessageRows::Action::none:
        break;
    case MessageRows::Action::showFolder:
        // The row's path names a file; its folder is opened: /a/b/state.json gives /a/b.
        m_openFolder(QFileInfo(row.path).absolutePath());
        break;
    case MessageRows::Action::openHooksSettings:
        if (m_openHooksSettings) {
            m_openHooksSettings();
        }
        break;
    }
}

void MessageRowsSource::dismissKeptFile()
{
    m_keptFileDismissed = true;
    refresh();
}

void MessageRowsSource::setPortMove(quint16 from, quint16 to)
{
    m_portMove = MessageRows::PortMove{from, to};
    refresh();
}

void MessageRowsSource::dismiss(MessageRows::Kind kind)
{
    // Kinds other than these two are left as they are: their rows go when their condition ends.
    if (kind == MessageRows::Kind::stateFileKeptAside) {
        dismissKeptFile();
    } else if (kind == MessageRows::Kind::serverPortMoved) {
        m_portMove.reset();
        refresh();
    }
}
