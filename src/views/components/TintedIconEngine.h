#pragma once

#include <QColor>
#include <QIconEngine>

/// Draws one symbol of `Icons` in one colour at whatever size and scale a QIcon is asked for,
/// so icon buttons stay sharp at fractional and double device pixel ratios.
class TintedIconEngine : public QIconEngine
{
public:
    TintedIconEngine(QString symbolName, QColor color);

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override;
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine *clone() const override;
    QString key() const override;
    QString iconName() override;
    bool isNull() override;

private:
    QColor colorFor(QIcon::Mode mode) const;

    QString m_symbolName;
    QColor m_color;
};
