#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QSize>

class QPainter;

/// A small switch-style toggle without a visible label. It is a checkable button, so a screen
/// reader reports it as a toggle whose action is Toggle; that action emits toggled() but not
/// clicked(), so users of the switch act on toggled().
class ToggleSwitch : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr QSize switchSize{32, 18};

    explicit ToggleSwitch(QWidget *parent = nullptr);

    /// The track's colour while on; Theme::success() unless set.
    void setOnColor(const QColor &color);

    QSize sizeHint() const override;

    /// Draws the track and the knob into `rect`, for this widget and for lists that draw their
    /// rows' switches themselves.
    static void paintSwitch(QPainter &painter, const QRectF &rect, bool on, bool enabled,
                            const QColor &onColor, const QPalette &palette);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_onColor;
};
