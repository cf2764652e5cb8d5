/*
 * Replaces the application palette's placeholder colour with the one Theme computes, once on
 * construction and again on each palette change the application reports.
 */
#include "views/components/ReadablePalette.h"

#include "views/components/Theme.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>

ReadablePalette::ReadablePalette(QObject *parent) : QObject(parent)
{
    apply();
    QCoreApplication::instance()->installEventFilter(this);
}

QPalette ReadablePalette::corrected(const QPalette &palette)
{
    QPalette result = palette;
    const QColor readable = Theme::placeholder(palette);
    // The Disabled group keeps the colour it came with.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        result.setColor(group, QPalette::PlaceholderText, readable);
    }
    return result;
}

void ReadablePalette::apply()
{
    const QPalette current = QApplication::palette();
    const QPalette fixed = corrected(current);
    // Setting the palette announces a change of its own; an unchanged one is left alone.
    if (fixed.color(QPalette::Active, QPalette::PlaceholderText) !=
        current.color(QPalette::Active, QPalette::PlaceholderText)) {
        // This leads back into apply() through the event filter; that pass ends once the colours
        // match.
        QApplication::setPalette(fixed);
    }
}

bool ReadablePalette::eventFilter(QObject *watched, QEvent *event)
{
    // A filter on the application object sees the events of other objects too, hence the check of
    // the receiver.
    if (watched == QCoreApplication::instance() &&
        event->type() == QEvent::ApplicationPaletteChange) {
        apply();
    }
    // The base class returns false, so the event still reaches its receiver.
    return QObject::eventFilter(watched, event);
}
