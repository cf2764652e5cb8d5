#include "app/MenuPopover.h"

#include <QKeyEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

MenuPopover::MenuPopover(QWidget *content, std::function<QWidget *()> focusTarget)
    : ReleasableWindow(nullptr, Qt::Popup | Qt::FramelessWindowHint), m_content(content),
      m_focusTarget(std::move(focusTarget))
{
    setObjectName(QStringLiteral("MenuPopover"));
    setAccessibleName(tr("Brisklet"));
    auto *layout = new QVBoxLayout(this);
    // One pixel for the outline drawn around the content.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(m_content);
}

void MenuPopover::fitContent()
{
    if (layout()) {
        layout()->activate();
    }
    adjustSize();
}

void MenuPopover::open(Placement place)
{
    m_place = std::move(place);
    fitContent();
    if (m_place) {
        move(m_place(size()));
    }
    show();
    raise();
    activateWindow();
    QWidget *target = m_focusTarget ? m_focusTarget() : nullptr;
    if (target) {
        target->setFocus(Qt::PopupFocusReason);
    }
}

void MenuPopover::keyPressEvent(QKeyEvent *event)
{
    // Esc closes whatever the window type; a control inside gets it first only when it has a
    // use for it (an open menu closes itself).
    if (event->key() == Qt::Key_Escape) {
        close();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MenuPopover::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The layout resizes the window as soon as the content asks for another size; the place
    // follows in the same turn of the event loop.
    if (isVisible() && m_place) {
        const QPoint topLeft = m_place(event->size());
        if (topLeft != pos()) {
            move(topLeft);
        }
    }
}

void MenuPopover::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    emit closed();
    // Closed it stays built, but its native window goes.
    releaseNativeWindowLater();
}

void MenuPopover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    QColor outline = palette().color(QPalette::WindowText);
    outline.setAlphaF(0.22f);
    painter.setPen(outline);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
