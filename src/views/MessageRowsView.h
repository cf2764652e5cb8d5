#pragma once

#include "views/MessageRows.h"

#include <QList>
#include <QWidget>

class MessageRowsSource;
class QVBoxLayout;

/// The popover's message rows (MessageRows): an unreadable state file kept aside, a state file
/// that cannot be saved, an event server that could not listen, as its MessageRowsSource says.
/// Asks the source to look again each time the popover opens; a row goes away when its
/// condition ends, the kept file's row when the user dismisses it. Hidden while there is nothing
/// to tell.
class MessageRowsView : public QWidget
{
    Q_OBJECT

public:
    explicit MessageRowsView(MessageRowsSource &source, QWidget *parent = nullptr);

    const QList<MessageRows::Row> &rows() const;

signals:
    /// Rows came or went: the popover may need another size.
    void rowsChanged();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void updateVisibility();
    QWidget *buildRow(const MessageRows::Row &row);

    MessageRowsSource &m_source;
    QVBoxLayout *m_layout = nullptr;
    QList<QWidget *> m_rowWidgets;
    /// The ancestors whose showing makes it look again (it may be hidden itself).
    QList<QWidget *> m_watched;
};
