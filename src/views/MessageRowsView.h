#pragma once

#include "views/MessageRows.h"

#include <QList>
#include <QWidget>
#include <functional>

class LocalHTTPServer;
class QVBoxLayout;
class Store;

/// The popover's message rows (MessageRows): an unreadable state file kept aside, a state file
/// that cannot be saved, an event server that could not listen. Reads the store and the server
/// afresh after each change of the state and each time it is shown; a row goes away when its
/// condition ends, the kept file's row when the user dismisses it. Hidden while there is nothing
/// to tell.
class MessageRowsView : public QWidget
{
    Q_OBJECT

public:
    using ServerFailure = std::function<QString()>;
    using FolderOpener = std::function<void(const QString &folder)>;

    /// `serverFailure` says why the event server could not listen (empty while it listens);
    /// `openHooksSettings` opens the settings on the Hooks tab; `openFolder` shows a folder in
    /// the file manager (QDesktopServices unless a test passes another).
    MessageRowsView(Store &store, ServerFailure serverFailure,
                    std::function<void()> openHooksSettings, FolderOpener openFolder = {},
                    QWidget *parent = nullptr);

    /// The server's failure to listen, for ServerFailure: its reason after a failed start;
    /// nothing while it listens, before it started or after it stopped.
    static QString serverFailure(const LocalHTTPServer *server);

    MessageRows::Conditions conditions() const;
    const QList<MessageRows::Row> &rows() const { return m_rows; }
    /// Reads the conditions now and rebuilds the rows if they changed.
    void refresh();

signals:
    /// Rows came or went: the popover may need another size.
    void rowsChanged();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildRow(const MessageRows::Row &row);
    void trigger(const MessageRows::Row &row);

    Store &m_store;
    ServerFailure m_serverFailure;
    std::function<void()> m_openHooksSettings;
    FolderOpener m_openFolder;
    bool m_keptFileDismissed = false;
    bool m_refreshQueued = false;
    QList<MessageRows::Row> m_rows;
    QVBoxLayout *m_layout = nullptr;
    QList<QWidget *> m_rowWidgets;
    /// The ancestors whose showing makes it look again (it may be hidden itself).
    QList<QWidget *> m_watched;
};
