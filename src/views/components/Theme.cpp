/*
 * Builds the colours, gradients, fonts and springs that views draw with. Text colours derived from
 * a palette pass through one chain: mix() flattens two colours into an opaque one, luminance()
 * weighs it, contrast() compares the two weights, and readableBlend() and readableOn() step
 * towards the text colour until the ratio reaches minimumTextContrast. Apart from the two springs
 * nothing is kept between calls, so a changed palette takes effect when the colour is asked for
 * again.
 */
#include "views/components/Theme.h"

#include <QApplication>
#include <algorithm>
#include <cmath>

QLinearGradient Theme::accentGradient(const QRectF &rect)
{
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0, QColor::fromRgbF(1.0f, 0.45f, 0.2f));
    gradient.setColorAt(1, QColor::fromRgbF(0.95f, 0.26f, 0.42f));
    return gradient;
}

QLinearGradient Theme::buttonGradient(const QRectF &rect)
{
    // The accent's hues, deep enough that white text reads at 4.5:1 on every point between.
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0, QColor(199, 80, 28));
    gradient.setColorAt(1, QColor(210, 50, 95));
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

namespace {

QColor mix(const QColor &top, const QColor &bottom, double share)
{
    const auto channel = [share](float a, float b) { return float(a * share + b * (1 - share)); };
    return QColor::fromRgbF(channel(top.redF(), bottom.redF()),
                            channel(top.greenF(), bottom.greenF()),
                            channel(top.blueF(), bottom.blueF()));
}

// Undoes the sRGB gamma of each channel first, since luminance is a weighted sum of linear light;
// the weights add up to 1, so white gives 1 and black 0.
double luminance(const QColor &color)
{
    const auto linear = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) +
           0.0722 * linear(color.blueF());
}

} // namespace

double Theme::contrast(const QColor &foreground, const QColor &background)
{
    const QColor drawn = mix(foreground, background, foreground.alphaF());
    const double a = luminance(drawn);
    const double b = luminance(background);
    // Putting the lighter one on top keeps the ratio at 1 or more; black on white gives (1 + 0.05)
    // / (0 + 0.05) = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// Black on white from a share of 0.5 gives ratios of about 3.98, 4.27 and 4.59, so the loop stops
// at 0.54. The alpha of either colour is ignored.
QColor Theme::readableBlend(const QColor &text, const QColor &background, double share)
{
    // The contrast grows with the text's share; the first step that reads is the dimmest one.
    for (; share < 1.0; share += 0.02) {
        const QColor blended = mix(text, background, share);
        if (contrast(blended, background) >= minimumTextContrast) {
            return blended;
        }
    }
    return mix(text, background, 1.0);
}

QColor Theme::secondary(const QPalette &palette)
{
    const QColor text = palette.color(QPalette::Active, QPalette::WindowText);
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    // About half-way between the text and the window: the weight of secondary labels.
    return readableBlend(text, window, isDark(palette) ? 0.60 : 0.55);
}

QColor Theme::readableOn(const QColor &mark, const QPalette &palette)
{
    const QColor text = palette.color(QPalette::Active, QPalette::WindowText);
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    const QColor base = palette.color(QPalette::Active, QPalette::Base);
    // Starting at 0 tries the unmixed mark first; text is added only while either surface falls
    // short.
    for (double share = 0; share < 1.0; share += 0.05) {
        const QColor blended = mix(text, mark, share);
        if (contrast(blended, window) >= minimumTextContrast &&
            contrast(blended, base) >= minimumTextContrast) {
            return blended;
        }
    }
    return text;
}

QColor Theme::placeholder(const QPalette &palette)
{
    const QColor own = palette.color(QPalette::Active, QPalette::PlaceholderText);
    const QColor base = palette.color(QPalette::Active, QPalette::Base);
    // contrast() applies the placeholder's alpha: half-transparent black on white comes to about
    // 4.0 and is replaced.
    if (contrast(own, base) >= minimumTextContrast) {
        return own;
    }
    return readableBlend(palette.color(QPalette::Active, QPalette::Text), base, 0.5);
}

QFont Theme::font(TextStyle style)
{
    QFont font = QApplication::font();
    // pointSizeF() is -1 for a font set in pixels, hence the fallback of 10 points.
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
    // Built on the first call and shared from then on, as the constructor samples the whole curve.
    // An animation runs for the settling time, ln(1666.7) / (0.8 * 2 pi / 0.35) or about 517 ms,
    // not for the 0.35 s response.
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
    // Equal lightness counts as light.
    return palette.color(QPalette::Window).lightnessF() <
           palette.color(QPalette::WindowText).lightnessF();
}
