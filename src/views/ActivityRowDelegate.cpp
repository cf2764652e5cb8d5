/*
 * Paints a list row in two layers: the style fills the background and selection, then the switch,
 * an optional warning icon and two lines of text go on top, at positions worked out from the row's
 * rectangle. Painting and click handling take the switch's place from the same function, so the
 * area that reacts is the area that is drawn. A toggle goes straight to the model as a new check
 * state; the delegate keeps nothing about a row between calls.
 */
#include "views/ActivityRowDelegate.h"

#include "views/ToggleSwitch.h"
#include "views/components/Icons.h"
#include "views/components/Theme.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int verticalPadding = 2;
constexpr int lineSpacing = 1;
constexpr int iconSize = 14;
constexpr int spacing = 8;
constexpr int margin = 6;

} // namespace

void ActivityRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QString name = opt.text;
    // The style draws the background and the selection; the focus, the switch and the texts
    // (on two lines) are ours.
    opt.text.clear();
    // Without this the style would draw its own check box besides the switch.
    opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    const bool focused = opt.state & QStyle::State_HasFocus;
    opt.state &= ~QStyle::State_HasFocus;
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    // Tests the copy taken above, since opt.state has lost the flag by now.
    if (focused) {
        paintFocusRing(*painter, option.rect, opt.state & QStyle::State_Selected, opt.palette);
    }

    const QRect toggle = switchRect(option.rect);
    // A missing check state converts to 0, which is Qt::Unchecked, so such a row is drawn as off.
    const bool enabled = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    ToggleSwitch::paintSwitch(*painter, toggle, enabled, true, Theme::success(), option.palette);

    // QRect::right() is the last pixel inside, hence the + 1. With a row starting at 0 and a
    // switch 30 wide, the switch covers 6 to 35 and the text starts at 35 + 1 + 8 = 44.
    QRect textRect = option.rect.adjusted(toggle.right() + 1 - option.rect.left() + spacing,
                                          verticalPadding, -margin, -verticalPadding);
    const QString error = index.data(validationErrorRole).toString();
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    if (!error.isEmpty()) {
        // With the text area ending at 200, the icon covers 186 to 199 and the text then ends at
        // 186 - 8 = 178, so a long name is elided before it reaches the icon.
        const QRect iconRect(textRect.right() - iconSize, textRect.center().y() - iconSize / 2,
                             iconSize, iconSize);
        painter->drawPixmap(iconRect, Icons::pixmap(QStringLiteral("exclamationmark.triangle.fill"),
                                                    iconSize, Theme::warning(), dpr));
        textRect.setRight(iconRect.left() - spacing);
    }

    const bool selected = opt.state & QStyle::State_Selected;
    const QPalette &palette = opt.palette;
    const QColor secondary =
        selected ? palette.color(QPalette::HighlightedText) : Theme::secondary(palette);
    const QColor primary =
        selected ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::Text);

    const QFont nameFont = opt.font;
    const QFont captionFont = Theme::font(Theme::TextStyle::caption);
    const QFontMetrics nameMetrics(nameFont);
    const QFontMetrics captionMetrics(captionFont);
    // The two lines are centred as one block: font heights of 17 and 13 make 31 with the gap, so
    // in a text area 35 high the block starts 2 below the top.
    const int total = nameMetrics.height() + lineSpacing + captionMetrics.height();
    const int top = textRect.top() + (textRect.height() - total) / 2;

    // The view goes on using this painter for other rows, so the font and pen set here must be
    // undone.
    painter->save();
    painter->setFont(nameFont);
    painter->setPen(enabled ? primary : secondary);
    const QRect nameRect(textRect.left(), top, textRect.width(), nameMetrics.height());
    painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                      nameMetrics.elidedText(name, Qt::ElideRight, nameRect.width()));
    painter->setFont(captionFont);
    painter->setPen(secondary);
    // bottom() is the last pixel row of the name, so + 1 steps past it before the gap is added.
    const QRect amountRect(textRect.left(), nameRect.bottom() + 1 + lineSpacing, textRect.width(),
                           captionMetrics.height());
    const QString amount = index.data(amountTextRole).toString();
    painter->drawText(amountRect, Qt::AlignLeft | Qt::AlignVCenter,
                      captionMetrics.elidedText(amount, Qt::ElideRight, amountRect.width()));
    painter->restore();
}

void ActivityRowDelegate::paintFocusRing(QPainter &painter, const QRect &rowRect, bool selected,
                                         const QPalette &palette)
{
    // The style's own focus frame is a faint line, and only after a Tab: the row the arrows and
    // Space act on must show whenever the list has the keyboard. On the selection's fill the
    // ring takes the selection's text colour, elsewhere the selection's colour.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(palette.color(selected ? QPalette::HighlightedText : QPalette::Highlight), 2);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A pen 2 wide reaches 1 to each side of its path, so the inset of 2 keeps the whole ring
    // inside the row.
    painter.drawRoundedRect(QRectF(rowRect).adjusted(2, 2, -2, -2), 4, 4);
    painter.restore();
}

QRect ActivityRowDelegate::switchRect(const QRect &rowRect)
{
    return QRect(QPoint(rowRect.left() + margin,
                        rowRect.center().y() - ToggleSwitch::switchSize.height() / 2),
                 ToggleSwitch::switchSize);
}

// True tells the view that the event is used up; false leaves it to the view's own handling, as
// for a click beside the switch.
bool ActivityRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                      const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (!(index.flags() & Qt::ItemIsUserCheckable) || !(index.flags() & Qt::ItemIsEnabled)) {
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton ||
            !switchRect(option.rect).contains(mouse->position().toPoint())) {
            return false;
        }
        // The press and a double click stay on the switch; the release turns it.
        if (event->type() != QEvent::MouseButtonRelease) {
            return true;
        }
        break;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Space && key != Qt::Key_Select) {
            return false;
        }
        break;
    }
    default:
        return false;
    }
    // The new value is the opposite of what the model holds now; anything other than Checked
    // becomes Checked. If the model refuses the change, its false is passed on and the event
    // counts as unhandled.
    const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    return model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

QSize ActivityRowDelegate::sizeHint(const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const int texts = QFontMetrics(option.font).height() + lineSpacing +
                      QFontMetrics(Theme::font(Theme::TextStyle::caption)).height();
    // The style's height wins when it is larger. With font heights of 17 and 13, the texts take 17
    // + 1 + 13 = 31, and the row asks for at least 31 + 4 + 4 = 39.
    size.setHeight(std::max(size.height(), texts + 2 * verticalPadding + 4));
    return size;
}
