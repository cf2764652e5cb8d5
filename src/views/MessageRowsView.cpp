#include "views/MessageRowsView.h"

#include "agents/LocalHTTPServer.h"
#include "model/Store.h"
#include "views/components/AdaptiveGlassModifier.h"
#include "views/components/Icons.h"
#include "views/components/Theme.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QPushButton *linkButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(Theme::font(Theme::TextStyle::callout));
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 0; }"
                                         "QPushButton:focus { text-decoration: underline; }")
                              .arg(Theme::accent().name()));
    return button;
}

} // namespace

MessageRowsView::MessageRowsView(Store &store, ServerFailure serverFailure,
                                 std::function<void()> openHooksSettings, FolderOpener openFolder,
                                 QWidget *parent)
    : QWidget(parent), m_store(store), m_serverFailure(std::move(serverFailure)),
      m_openHooksSettings(std::move(openHooksSettings)), m_openFolder(std::move(openFolder))
{
    if (!m_openFolder) {
        m_openFolder = [](const QString &folder) {
            QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
        };
    }
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(6);
    // Nothing to tell yet: it takes no room in the popover.
    hide();
    // A save reports its result after the change it writes: look on the next turn.
    connect(&m_store, &Store::stateChanged, this, [this] {
        if (m_refreshQueued) {
            return;
        }
        m_refreshQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_refreshQueued = false;
                refresh();
            },
            Qt::QueuedConnection);
    });
    refresh();
}

QString MessageRowsView::serverFailure(const LocalHTTPServer *server)
{
    if (!server || server->isListening()) {
        return QString();
    }
    const QString reason = server->lastError();
    // The server's words for the times before a start and after a stop: nothing went wrong.
    if (reason == QLatin1String("not started") || reason == QLatin1String("stopped")) {
        return QString();
    }
    return reason;
}

MessageRows::Conditions MessageRowsView::conditions() const
{
    MessageRows::Conditions conditions;
    if (!m_keptFileDismissed) {
        conditions.keptStateFile = m_store.unreadableFileBackup();
    }
    conditions.saveError = m_store.lastSaveSucceeded() ? QString() : m_store.lastSaveError();
    conditions.serverError = m_serverFailure ? m_serverFailure() : QString();
    return conditions;
}

void MessageRowsView::refresh()
{
    const QList<MessageRows::Row> rows = MessageRows::rowsFor(conditions());
    if (rows == m_rows) {
        return;
    }
    m_rows = rows;
    for (QWidget *widget : std::as_const(m_rowWidgets)) {
        widget->hide();
        widget->deleteLater();
    }
    m_rowWidgets.clear();
    for (const MessageRows::Row &row : std::as_const(m_rows)) {
        QWidget *widget = buildRow(row);
        m_layout->addWidget(widget);
        m_rowWidgets.append(widget);
    }
    setVisible(!m_rows.isEmpty());
    updateGeometry();
    emit rowsChanged();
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
            connect(action, &QPushButton::clicked, this, [this, row] { trigger(row); });
            buttons->addWidget(action);
        }
        if (row.dismissible) {
            auto *dismiss = linkButton(tr("Dismiss"), glass);
            connect(dismiss, &QPushButton::clicked, this, [this] {
                m_keptFileDismissed = true;
                refresh();
            });
            buttons->addWidget(dismiss);
        }
        buttons->addStretch(1);
        column->addLayout(buttons);
    }
    layout->addLayout(column, 1);
    return glass;
}

void MessageRowsView::trigger(const MessageRows::Row &row)
{
    switch (row.action) {
    case MessageRows::Action::none:
        break;
    case MessageRows::Action::showFolder:
        m_openFolder(QFileInfo(row.path).absolutePath());
        break;
    case MessageRows::Action::openHooksSettings:
        if (m_openHooksSettings) {
            m_openHooksSettings();
        }
        break;
    }
}

bool MessageRowsView::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange) {
        // Hidden while empty, it gets no show event of its own: the popover's opening is what
        // makes it read the conditions again.
        for (QWidget *ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
            if (!m_watched.contains(ancestor)) {
                m_watched.append(ancestor);
                ancestor->installEventFilter(this);
                connect(ancestor, &QObject::destroyed, this,
                        [this, ancestor] { m_watched.removeAll(ancestor); });
            }
        }
    }
    return QWidget::event(event);
}

bool MessageRowsView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->isWindow()) {
        refresh();
    }
    return QWidget::eventFilter(watched, event);
}
