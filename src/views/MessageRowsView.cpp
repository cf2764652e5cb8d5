/*
 * Draws one glass panel for each row of the source and builds them all anew whenever the source
 * reports a change. Clicks go back to the source, whose rowsChanged then leads to rebuild(), so
 * this widget never edits its rows itself. It also filters the events of its ancestors, so that
 * the showing of the window around it makes the source look again even while this widget is
 * hidden.
 */
#include "views/MessageRowsView.h"

#include "views/MessageRowsSource.h"
#include "views/components/AdaptiveGlassModifier.h"
#include "views/components/Icons.h"
#include "views/components/Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton *linkButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(Theme::font(Theme::TextStyle::callout));
    // With the border gone, the underline is what shows the keyboard focus.
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 0; }"
                                         "QPushButton:focus { text-decoration: underline; }")
                              .arg(Theme::accent().name()));
    return button;
}

} // namespace

MessageRowsView::MessageRowsView(MessageRowsSource &source, QWidget *parent)
    : QWidget(parent), m_source(source)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(6);
    connect(&m_source, &MessageRowsSource::rowsChanged, this, [this] { rebuild(); });
    rebuild();
}

const QList<MessageRows::Row> &MessageRowsView::rows() const
{
    return m_source.rows();
}

void MessageRowsView::rebuild()
{
    for (QWidget *widget : std::as_const(m_rowWidgets)) {
        // A click on Dismiss can lead here while that button is still emitting clicked, so the old
        // rows are deleted later, from the event loop. Hidden at once, they take no room in the
        // layout beside the new ones.
        widget->hide();
        widget->deleteLater();
    }
    m_rowWidgets.clear();
    for (const MessageRows::Row &row : m_source.rows()) {
        QWidget *widget = buildRow(row);
        m_layout->addWidget(widget);
        m_rowWidgets.append(widget);
    }
    updateVisibility();
    updateGeometry();
    // Sent last, so that a listener measuring this widget finds the new rows and visibility in
    // place.
    emit rowsChanged();
}

void MessageRowsView::updateVisibility()
{
    // Nothing to tell: it takes no room in the popover. Not yet in the popover, it must not
    // show as a window of its own.
    if (isWindow() && !m_source.rows().isEmpty()) {
        return;
    }
    // Reached as a child widget, or with no rows: an empty view is hidden even when it has no
    // parent.
    setVisible(!m_source.rows().isEmpty());
}

QWidget *MessageRowsView::buildRow(const MessageRows::Row &row)
{
    auto *glass =
        new AdaptiveGlassModifier(10, GlassContext::inWindow, false, Theme::accent(), this);
    auto *layout = new QHBoxLayout(glass);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(8);

    auto *icon = new QLabel(glass);
    icon->setPixmap(Icons::pixmap(QStringLiteral("exclamationmark.triangle.fill"), 16,
                                  Theme::accent(), devicePixelRatioF()));
    icon->setAlignment(Qt::AlignTop);
    icon->setAccessibleName(tr("Warning"));
    layout->addWidget(icon, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    auto *text = new QLabel(row.text, glass);
    // Shown literally, so that a path with < or & in it is not read as markup.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setFont(Theme::font(Theme::TextStyle::callout));
    // The path can be copied from the popover.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(text);

    if (row.action != MessageRows::Action::none || row.dismissible) {
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(12);
        if (row.action != MessageRows::Action::none) {
            auto *action = linkButton(row.actionText, glass);
            // The row is captured by value: the source replaces its list on a refresh, and a
            // reference into it would dangle.
            connect(action, &QPushButton::clicked, this, [this, row] { m_source.trigger(row); });
            buttons->addWidget(action);
        }
        if (row.dismissible) {
            auto *dismiss = linkButton(tr("Dismiss"), glass);
            connect(dismiss, &QPushButton::clicked, this,
                    [this, kind = row.kind] { m_source.dismiss(kind); });
            buttons->addWidget(dismiss);
        }
        buttons->addStretch(1);
        column->addLayout(buttons);
    }
    // The stretch gives the column all the width the icon leaves, within which the text wraps.
    layout->addLayout(column, 1);
    return glass;
}

bool MessageRowsView::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange) {
        // Rows that were held back while this was a window of its own can show now that it has a
        // parent.
        updateVisibility();
        // Hidden while empty, it gets no show event of its own: the popover's opening is what
        // makes it read the conditions again.
        for (QWidget *ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
            // A later move may meet the same ancestor again; it is watched and connected only
            // once.
            if (!m_watched.contains(ancestor)) {
                m_watched.append(ancestor);
                ancestor->installEventFilter(this);
                // Drops the pointer when the ancestor dies, so that a new widget at the same
                // address is not taken for one already watched.
                connect(ancestor, &QObject::destroyed, this,
                        [this, ancestor] { m_watched.removeAll(ancestor); });
            }
        }
    }
    return QWidget::event(event);
}

bool MessageRowsView::eventFilter(QObject *watched, QEvent *event)
{
    // Panels between this widget and its window are watched too, but only the one that is a window
    // at that moment counts. The isWidgetType() test comes first because the cast relies on it.
    if (event->type() == QEvent::Show && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->isWindow()) {
        m_source.refresh();
    }
    return QWidget::eventFilter(watched, event);
}
