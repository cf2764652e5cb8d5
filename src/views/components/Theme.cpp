#include "views/components/Theme.h"

#include <QApplication>

QLinearGradient Theme::accentGradient(const QRectF &rect)
{
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0, QColor::fromRgbF(1.0f, 0.45f, 0.2f));
    gradient.setColorAt(1, QColor::fromRgbF(0.95f, 0.26f, 0.42f));
    return gradient;
}

QColor Theme::accent()
{
    return QColor::fromRgbF(0.98f, 0.36f, 0.31f);
}

QColor Theme::success()
{
    return QColor(52, 199, 89);
}

QColor Theme::warning()
{
    return QColor(255, 149, 0);
}

QColor Theme::secondary(const QPalette &palette)
{
    const QColor text = palette.color(QPalette::Active, QPalette::WindowText);
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    // About half-way between the text and the window: the weight of secondary labels.
    const float share = isDark(palette) ? 0.60f : 0.55f;
    return QColor::fromRgbF(text.redF() * share + window.redF() * (1 - share),
                            text.greenF() * share + window.greenF() * (1 - share),
                            text.blueF() * share + window.blueF() * (1 - share));
}

QFont Theme::font(TextStyle style)
{
    QFont font = QApplication::font();
    const qreal body = font.pointSizeF() > 0 ? font.pointSizeF() : 10.0;
    qreal scale = 1.0;
    switch (style) {
    case TextStyle::body:
        break;
    case TextStyle::headline:
        font.setWeight(QFont::DemiBold);
        break;
    case TextStyle::title2:
        scale = 17.0 / 13.0;
        break;
    case TextStyle::title3:
        scale = 15.0 / 13.0;
        break;
    case TextStyle::callout:
        scale = 12.0 / 13.0;
        break;
    case TextStyle::caption:
        scale = 10.0 / 13.0;
        break;
    case TextStyle::caption2:
        scale = 9.5 / 13.0;
        break;
    }
    font.setPointSizeF(body * scale);
    return font;
}

const Spring &Theme::spring()
{
    static const Spring spring(0.35, 0.8);
    return spring;
}

const Spring &Theme::ringSpring()
{
    static const Spring spring(0.6, 0.8);
    return spring;
}

bool Theme::isDark(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightnessF() <
           palette.color(QPalette::WindowText).lightnessF();
}
