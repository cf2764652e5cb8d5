/*
 * Styles a push button by setting its font, size and cursor and attaching a GradientButtonPainter
 * as its direct child. That child is also the only record that a button is styled, so the queries
 * find it again.
 */
#include "views/components/GradientButtonStyle.h"

#include "views/components/GradientButtonPainter.h"
#include "views/components/Theme.h"

#include <QPushButton>

void GradientButtonStyle::apply(QPushButton *button)
{
    // A second call on the same button stops here, or it would get two painters.
    if (!button ||
        button->findChild<GradientButtonPainter *>(QString(), Qt::FindDirectChildrenOnly)) {
        return;
    }
    button->setFont(Theme::font(Theme::TextStyle::headline));
    button->setFlat(true);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setCursor(Qt::PointingHandCursor);
    // Measured after the headline font is set: text 18 high and an icon of 24 give 24 + 20 = 44.
    const int textHeight = std::max(button->fontMetrics().height(), button->iconSize().height());
    button->setMinimumHeight(textHeight + 2 * 10);
    new GradientButtonPainter(button);
    button->update();
}

GradientButtonStyle::Look GradientButtonStyle::look(const QPushButton *button)
{
    if (!button) {
        return {};
    }
    if (auto *painter =
            button->findChild<GradientButtonPainter *>(QString(), Qt::FindDirectChildrenOnly)) {
        return painter->look();
    }
    return {};
}

bool GradientButtonStyle::showsFocusRing(const QPushButton *button)
{
    if (!button) {
        return false;
    }
    auto *painter =
        button->findChild<GradientButtonPainter *>(QString(), Qt::FindDirectChildrenOnly);
    return painter && painter->showsFocusRing();
}
