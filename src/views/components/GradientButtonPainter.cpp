/*
 * Draws a push button in place of its style, with a gradient, a press animation, a focus ring and
 * a centred white icon and text. As an event filter on the button it takes over the paint events
 * and lets the others through, so clicks and keys work as usual. The pressed and released signals
 * move m_press between 0 and 1, focus and mouse events set m_focusFromKeyboard, and paint() reads
 * both. The painter is the button's child and is deleted with it.
 */
#include "views/components/GradientButtonPainter.h"

#include "views/components/ContinuousCorners.h"
#include "views/components/Theme.h"

#include <QEvent>
#include <QFocusEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

namespace {

// ContinuousCorners limits the radius to the shorter side divided by 2.56, so the full 10 needs a
// shape at least 25.6 high. A button 24 high, inset to 22, gets about 8.6.
constexpr qreal cornerRadius = 10;
constexpr int iconTextSpacing = 6;

// Takes the window because Qt keeps WA_KeyboardFocusChange on the top-level widget, not on the
// button.
bool comesFromKeyboard(Qt::FocusReason reason, const QWidget &window)
{
    switch (reason) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
    // The focus a window or popover gives as it opens: the next Enter or Space acts on it.
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
        return true;
    case Qt::MouseFocusReason:
        return false;
    default:
        // Given by the program: a ring once the user has moved the focus with the keyboard.
        return window.testAttribute(Qt::WA_KeyboardFocusChange);
    }
}

} // namespace

GradientButtonPainter::GradientButtonPainter(QPushButton *button)
    : QObject(button), m_button(button)
{
    m_animation.setDuration(GradientButtonStyle::pressDurationMs);
    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_press = value.toDouble();
        m_button->update();
    });
    connect(button, &QAbstractButton::pressed, this, [this] { pressTo(1); });
    connect(button, &QAbstractButton::released, this, [this] { pressTo(0); });
    button->installEventFilter(this);
}

// Blends linearly from 1 at rest to the pressed values: with m_press at 0.5, both opacity and
// scale are halfway there.
GradientButtonStyle::Look GradientButtonPainter::look() const
{
    return {1 - (1 - GradientButtonStyle::pressedOpacity) * m_press,
            1 - (1 - GradientButtonStyle::pressedScale) * m_press};
}

bool GradientButtonPainter::showsFocusRing() const
{
    return m_focusFromKeyboard && m_button->hasFocus();
}

// Starts from the present m_press, so a release at 0.4 runs back from 0.4 without a jump to 1. A
// hidden button takes the target at once.
void GradientButtonPainter::pressTo(double target)
{
    m_animation.stop();
    if (!m_button->isVisible()) {
        m_press = target;
        return;
    }
    m_animation.setStartValue(m_press);
    m_animation.setEndValue(target);
    m_animation.start();
}

bool GradientButtonPainter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_button) {
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::Paint:
        paint();
        // True stops the event here; otherwise the button's own paintEvent would draw the style's
        // look over this one.
        return true;
    case QEvent::FocusIn:
        m_focusFromKeyboard =
            comesFromKeyboard(static_cast<QFocusEvent *>(event)->reason(), *m_button->window());
        m_button->update();
        break;
    case QEvent::FocusOut:
        m_focusFromKeyboard = false;
        m_button->update();
        break;
    case QEvent::MouseButtonPress:
        // The pointer user knows where they clicked.
        m_focusFromKeyboard = false;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void GradientButtonPainter::paint()
{
    QPainter painter(m_button);
    painter.setRenderHint(QPainter::Antialiasing);
    const GradientButtonStyle::Look now = look();
    const QRectF bounds = QRectF(m_button->rect());
    const QPointF centre = bounds.center();
    // Moves the centre to the origin, scales and moves back, so the button shrinks towards its
    // middle and not towards its top left corner.
    painter.translate(centre);
    painter.scale(now.scale, now.scale);
    painter.translate(-centre);
    painter.setOpacity(now.opacity * (m_button->isEnabled() ? 1.0 : 0.5));

    const QPainterPath shape = ContinuousCorners::path(bounds.adjusted(1, 1, -1, -1), cornerRadius);
    painter.fillPath(shape, Theme::buttonGradient(bounds));
    if (showsFocusRing()) {
        // The keyboard user must see which control Space and Enter act on.
        QPen focus(m_button->palette().color(QPalette::Highlight), 2);
        painter.setPen(focus);
        painter.drawPath(ContinuousCorners::path(bounds.adjusted(1, 1, -1, -1), cornerRadius));
        QPen inner(QColor(255, 255, 255, 160), 1);
        painter.setPen(inner);
        painter.drawPath(ContinuousCorners::path(bounds.adjusted(3, 3, -3, -3), cornerRadius - 2));
    }

    // Icon and text as one group in the middle.
    const QString text = m_button->text();
    const QFontMetrics metrics(m_button->font());
    const QIcon icon = m_button->icon();
    const QSize iconSize = icon.isNull() ? QSize() : m_button->iconSize();
    const int textWidth = metrics.horizontalAdvance(text);
    const int gap = (!icon.isNull() && !text.isEmpty()) ? iconTextSpacing : 0;
    // With an icon 16 wide, a gap of 6 and text 58 wide the group is 80; in a button 120 wide it
    // starts at 20 and the text at 42.
    const int groupWidth = iconSize.width() + gap + textWidth;
    qreal x = centre.x() - groupWidth / 2.0;
    if (!icon.isNull()) {
        const QRect iconRect(int(std::lround(x)),
                             int(std::lround(centre.y() - iconSize.height() / 2.0)),
                             iconSize.width(), iconSize.height());
        // Whatever colour the icon was made in, it shows white like the text.
        QPixmap glyph = icon.pixmap(iconSize, m_button->devicePixelRatioF());
        {
            QPainter tint(&glyph);
            // SourceIn keeps the icon's transparency and replaces its colour. The inner scope ends
            // this painter before the pixmap is drawn.
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(QRect(QPoint(0, 0), glyph.size()), Qt::white);
        }
        painter.drawPixmap(iconRect, glyph);
        x += iconSize.width() + gap;
    }
    painter.setPen(Qt::white);
    painter.setFont(m_button->font());
    painter.drawText(QRectF(x, bounds.top(), textWidth + 1, bounds.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}
