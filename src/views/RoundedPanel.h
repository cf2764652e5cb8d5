#pragma once

#include <QWidget>

/// A flat rounded card behind a group of labels: the statistics cards, the empty state and the
/// history note. The fill follows the palette, so the card reads on light and dark windows.
class RoundedPanel : public QWidget
{
    Q_OBJECT

public:
    enum class Fill
    {
        /// The dimmed foreground, for neutral cards.
        secondary,
        /// The accent colour, for notes.
        accent
    };

    RoundedPanel(Fill fill, qreal opacity, qreal cornerRadius, QWidget *parent = nullptr);

    QColor fillColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Fill m_fill;
    qreal m_opacity;
    qreal m_cornerRadius;
};
