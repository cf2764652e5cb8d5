#pragma once

#include <QStyledItemDelegate>

/// Draws one row of the activities list: the on/off switch, the activity's name (dimmed while it
/// is off) above its amount in the caption style, and the orange warning icon at the trailing
/// edge while the activity is invalid. The texts are the item's data, so a screen reader reads
/// the same words (the item's accessible text).
class ActivityRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    enum Role
    {
        amountTextRole = Qt::UserRole + 1,
        /// The validation message, or an empty string while the activity is valid.
        validationErrorRole,
        /// The activity's id.
        idRole,
        /// The activity's position in the editor's list when the row was last built.
        positionRole
    };

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    /// The ring around the current row while the list has the keyboard focus.
    static void paintFocusRing(QPainter &painter, const QRect &rowRect, bool selected,
                               const QPalette &palette);
    /// Where the switch of the row in `rowRect` is drawn (and clicked).
    static QRect switchRect(const QRect &rowRect);

protected:
    /// A click on the switch, or Space on the current row, turns the activity on or off.
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};
