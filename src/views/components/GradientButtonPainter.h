#pragma once

#include "views/components/GradientButtonStyle.h"

#include <QObject>
#include <QVariantAnimation>

class QPushButton;

/// Paints one button in the gradient style, in place of its own paint event, and eases its
/// pressed look. Owned by the button it paints.
class GradientButtonPainter : public QObject
{
    Q_OBJECT

public:
    explicit GradientButtonPainter(QPushButton *button);

    /// 0 at rest, 1 fully pressed.
    double pressAmount() const { return m_press; }
    GradientButtonStyle::Look look() const;
    /// Whether the focus ring shows: the button has the focus, and it came from the keyboard
    /// or with the window (where Enter or Space act on it right away), not from a click.
    bool showsFocusRing() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void pressTo(double target);
    void paint();

    QPushButton *m_button;
    double m_press = 0;
    bool m_focusFromKeyboard = false;
    QVariantAnimation m_animation;
};
