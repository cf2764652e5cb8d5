#pragma once

#include "views/components/Spring.h"

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QPalette>
#include <QRectF>

/// The shared look: the accent colours, the text styles and the two springs every animated
/// view uses. Each value is made once, on first use.
class Theme
{
public:
    /// From the warm orange at the top-left corner of `rect` to the raspberry at its bottom-right.
    static QLinearGradient accentGradient(const QRectF &rect);
    /// The same gradient under white text: a darker orange to a darker raspberry.
    static QLinearGradient buttonGradient(const QRectF &rect);
    static QColor accent();
    /// The green of success marks; dark enough for white backgrounds, bright enough for dark ones.
    static QColor success();
    /// The orange of warning marks; as text, through readableOn().
    static QColor warning();
    /// The dimmed foreground for secondary text and icons, opaque, from the palette's text and
    /// window colours so it reads on light and dark palettes alike: never below
    /// minimumTextContrast against the window.
    static QColor secondary(const QPalette &palette);
    /// `mark` (the success green, the warning orange) for text on the palette's window and
    /// base: as it is where it reads at minimumTextContrast on both, else blended towards the
    /// palette's text until it does (the bright marks are too light on a white group box).
    static QColor readableOn(const QColor &mark, const QPalette &palette);
    /// The placeholder of text fields: the palette's own where it reads on the field's base, or
    /// else the base blended towards the text until it does (a desktop palette may hand out a
    /// half-transparent black, which vanishes on a dark field).
    static QColor placeholder(const QPalette &palette);

    /// The least contrast of any text against what it is drawn on (4.5 : 1).
    static constexpr double minimumTextContrast = 4.5;
    /// The contrast ratio of two colours as readability guidelines define it, from 1 (the same
    /// luminance) to 21 (black on white); a translucent `foreground` counts as drawn on
    /// `background`.
    static double contrast(const QColor &foreground, const QColor &background);
    /// `text` blended into `background` by `share` (1 keeps the text), moved towards the text
    /// as far as needed to read at minimumTextContrast.
    static QColor readableBlend(const QColor &text, const QColor &background, double share);

    enum class TextStyle
    {
        body,
        headline,
        title2,
        title3,
        callout,
        caption,
        caption2
    };
    /// The application font scaled to the style's size relative to body text (13 points on the
    /// platform the sizes come from), bold for the headline.
    static QFont font(TextStyle style);

    /// The spring of ordinary transitions: response 0.35 s, damping fraction 0.8.
    static const Spring &spring();
    /// The slower spring of progress rings: response 0.6 s, damping fraction 0.8.
    static const Spring &ringSpring();

    /// Whether the palette is a dark one (light text on a dark window).
    static bool isDark(const QPalette &palette);
};
