#pragma once

#include <QAbstractButton>
#include <QColor>

/// A small switch-style toggle without a visible label. It is a checkable button, so a screen
/// reader reports it as a toggle whose action is Toggle; that action emits toggled() but not
/// clicked(), so users of the switch act on toggled().
class ToggleSwitch : public QAbstractButton
{
    Q_OBJECT

public:
    explicit ToggleSwitch(QWidget *parent = nullptr);

    /// The track's colour while on.
    void setOnColor(const QColor &color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_onColor;
};
