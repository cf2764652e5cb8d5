#pragma once

#include <QVariantAnimation>
#include <QWidget>

class ReducedMotion;

/// The onboarding's row of step marks: one capsule per step, the current one long and filled
/// with the accent gradient, the others short dots in the dimmed foreground. A change of step
/// moves the long mark with the shared spring.
class StepIndicator : public QWidget
{
    Q_OBJECT

public:
    StepIndicator(int stepCount, const ReducedMotion &reducedMotion, QWidget *parent = nullptr);

    void setCurrent(int step);
    int current() const { return m_current; }

    QSize sizeHint() const override;

    static constexpr int markHeight = 7;
    static constexpr int currentWidth = 22;
    static constexpr int spacing = 8;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const ReducedMotion &m_reducedMotion;
    int m_count;
    int m_current = 0;
    /// Where the long mark is drawn, between steps while it moves.
    double m_position = 0;
    QVariantAnimation m_animation;
};
