#include "views/ActivityRowDelegate.h"

#include "views/SettingsGroup.h"
#include "views/components/Icons.h"
#include "views/components/Theme.h"

#include <QApplication>
#include <QPainter>

namespace {

constexpr int verticalPadding = 2;
constexpr int lineSpacing = 1;
constexpr int iconSize = 14;
constexpr int spacing = 8;

} // namespace

void ActivityRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QString name = opt.text;
    // The style draws the background, the selection, the focus and the check; the texts are
    // ours, on two lines.
    opt.text.clear();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    textRect.adjust(0, verticalPadding, 0, -verticalPadding);
    const QString error = index.data(validationErrorRole).toString();
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    if (!error.isEmpty()) {
        const QRect iconRect(textRect.right() - iconSize, textRect.center().y() - iconSize / 2,
                             iconSize, iconSize);
        painter->drawPixmap(iconRect, Icons::pixmap(QStringLiteral("exclamationmark.triangle.fill"),
                                                    iconSize, SettingsGroup::warningColor(), dpr));
        textRect.setRight(iconRect.left() - spacing);
    }

    const bool selected = opt.state & QStyle::State_Selected;
    const bool enabled = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    const QPalette &palette = opt.palette;
    const QColor secondary =
        selected ? palette.color(QPalette::HighlightedText) : Theme::secondary(palette);
    const QColor primary =
        selected ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::Text);

    const QFont nameFont = opt.font;
    const QFont captionFont = Theme::font(Theme::TextStyle::caption);
    const QFontMetrics nameMetrics(nameFont);
    const QFontMetrics captionMetrics(captionFont);
    const int total = nameMetrics.height() + lineSpacing + captionMetrics.height();
    const int top = textRect.top() + (textRect.height() - total) / 2;

    painter->save();
    painter->setFont(nameFont);
    painter->setPen(enabled ? primary : secondary);
    const QRect nameRect(textRect.left(), top, textRect.width(), nameMetrics.height());
    painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                      nameMetrics.elidedText(name, Qt::ElideRight, nameRect.width()));
    painter->setFont(captionFont);
    painter->setPen(secondary);
    const QRect amountRect(textRect.left(), nameRect.bottom() + 1 + lineSpacing, textRect.width(),
                           captionMetrics.height());
    const QString amount = index.data(amountTextRole).toString();
    painter->drawText(amountRect, Qt::AlignLeft | Qt::AlignVCenter,
                      captionMetrics.elidedText(amount, Qt::ElideRight, amountRect.width()));
    painter->restore();
}

QSize ActivityRowDelegate::sizeHint(const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const int texts = QFontMetrics(option.font).height() + lineSpacing +
                      QFontMetrics(Theme::font(Theme::TextStyle::caption)).height();
    size.setHeight(std::max(size.height(), texts + 2 * verticalPadding + 4));
    return size;
}
