#pragma once

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

/// A circular progress indicator: a faint full track and an arc from 12 o'clock clockwise over
/// the fraction done (clamped to 0…1). At 1 or more the arc turns green and a checkmark scales
/// and fades in. Changes of the arc follow the ring spring; the checkmark follows the ordinary
/// spring. Animations run only while the ring is visible. The stroke is centred on the circle of
/// the given diameter, so the widget is a line width larger than it.
class ProgressRing : public QWidget
{
    Q_OBJECT

public:
    ProgressRing(int size, int lineWidth, const QColor &color, QWidget *parent = nullptr);

    void setFraction(double fraction);
    /// The fraction as given, not clamped.
    double fraction() const { return m_fraction; }
    bool isComplete() const { return m_fraction >= 1.0; }

    /// What is drawn at this moment: the arc's share of the circle, and how far the checkmark
    /// has come in (0 absent, 1 fully shown; the spring may pass 1 briefly).
    double shownFraction() const { return m_shownFraction; }
    double checkmarkPresence() const { return m_checkmarkPresence; }
    bool isAnimating() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static double clamped(double fraction);

    int m_size;
    int m_lineWidth;
    QColor m_color;
    double m_fraction = 0;
    double m_shownFraction = 0;
    double m_checkmarkPresence = 0;
    QVariantAnimation m_arcAnimation;
    QVariantAnimation m_checkmarkAnimation;
};
