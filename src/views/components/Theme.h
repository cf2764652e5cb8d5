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
    static QColor accent();
    /// The green of success marks; dark enough for white backgrounds, bright enough for dark ones.
    static QColor success();
    /// The orange of warning marks and texts, readable on light and dark backgrounds.
    static QColor warning();
    /// The dimmed foreground for secondary text and icons, opaque, from the palette's text and
    /// window colours so it reads on light and dark palettes alike.
    static QColor secondary(const QPalette &palette);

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
