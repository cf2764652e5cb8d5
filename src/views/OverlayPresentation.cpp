/*
 * Stores the overlay's pose flag and signals only real changes, after storing them.
 */
#include "views/OverlayPresentation.h"

OverlayPresentation::OverlayPresentation(QObject *parent) : QObject(parent) {}

void OverlayPresentation::setShown(bool shown)
{
    if (shown == m_shown) {
        return;
    }
    m_shown = shown;
    emit shownChanged(m_shown);
}
