#pragma once

#include "views/MessageRows.h"

#include <QList>
#include <QObject>
#include <functional>

class LocalHTTPServer;
class Store;

/// The one place that decides which message rows are current: reads the store and the server,
/// keeps the user's dismissal of the kept file's row, and carries out a row's action. The
/// popover's rows (MessageRowsView) and the tray menu's lines both show what it says, so a
/// message comes and goes in both at once.
///
/// Looks again on the turn after each change of the state (a save reports its result after the
/// change it writes) and whenever refresh() is called (the popover opening, the server started).
class MessageRowsSource : public QObject
{
    Q_OBJECT

public:
    using ServerFailure = std::function<QString()>;
    using FolderOpener = std::function<void(const QString &folder)>;

    /// `serverFailure` says why the event server could not listen (empty while it listens);
    /// `openHooksSettings` opens the settings on the Hooks tab; `openFolder` shows a folder in
    /// the file manager (QDesktopServices unless a test passes another).
    MessageRowsSource(Store &store, ServerFailure serverFailure,
                      std::function<void()> openHooksSettings, FolderOpener openFolder = {},
                      QObject *parent = nullptr);

    /// The server's failure to listen, for ServerFailure: its reason after a failed start;
    /// nothing while it listens, before it started or after it stopped.
    static QString serverFailure(const LocalHTTPServer *server);

    MessageRows::Conditions conditions() const;
    const QList<MessageRows::Row> &rows() const { return m_rows; }
    /// Reads the conditions now; rowsChanged() when the rows differ.
    void refresh();

    /// Carries out the row's action (none for a row without one).
    void trigger(const MessageRows::Row &row);
    /// The user has read the kept file's row: it does not come back in this run.
    void dismissKeptFile();
    /// The server listens on `to` because `from` was held at launch: told once, until the user
    /// dismisses it.
    void setPortMove(quint16 from, quint16 to);
    /// The user has read a dismissible row: it does not come back in this run.
    void dismiss(MessageRows::Kind kind);

signals:
    void rowsChanged();

private:
    Store &m_store;
    ServerFailure m_serverFailure;
    std::function<void()> m_openHooksSettings;
    FolderOpener m_openFolder;
    bool m_keptFileDismissed = false;
    std::optional<MessageRows::PortMove> m_portMove;
    bool m_refreshQueued = false;
    QList<MessageRows::Row> m_rows;
};
