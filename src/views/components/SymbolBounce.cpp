/*
 * Runs the bounce through a BounceEffect installed as the widget's own graphics effect, so the
 * widget itself holds the state that both functions look up.
 */
#include "views/components/SymbolBounce.h"

#include "views/components/BounceEffect.h"
#include "views/components/ReducedMotion.h"

#include <QWidget>

void SymbolBounce::play(QWidget *iconWidget, const ReducedMotion &reducedMotion)
{
    if (!iconWidget || reducedMotion.isOn() || !iconWidget->isVisible()) {
        return;
    }
    auto *effect = qobject_cast<BounceEffect *>(iconWidget->graphicsEffect());
    if (!effect) {
        if (iconWidget->graphicsEffect()) {
            // setGraphicsEffect() would delete the effect already there, so a foreign one ends the
            // call.
            return;
        }
        effect = new BounceEffect(iconWidget);
        iconWidget->setGraphicsEffect(effect);
    }
    effect->play();
}

bool SymbolBounce::isPlaying(const QWidget *iconWidget)
{
    const auto *effect =
        iconWidget ? qobject_cast<BounceEffect *>(iconWidget->graphicsEffect()) : nullptr;
    return effect && effect->isPlaying();
}
