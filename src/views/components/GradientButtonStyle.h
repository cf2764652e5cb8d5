#pragma once

class QPushButton;

/// The primary button look: white headline text (and icon) on the accent gradient in a
/// rounded rectangle of radius 10, stretched to the full width, 10 of padding above and below.
/// While pressed it dims to 85 % and shrinks to 98 % about its centre, easing out over 0.12 s.
class GradientButtonStyle
{
public:
    static void apply(QPushButton *button);

    /// How the button is drawn at this moment.
    struct Look
    {
        double opacity = 1.0;
        double scale = 1.0;
    };
    /// The look of a button this style was applied to (the resting look for any other).
    static Look look(const QPushButton *button);
    /// Whether the button shows its focus ring: it has the focus, and the focus came from the
    /// keyboard or with its window or popover opening, not from a click.
    static bool showsFocusRing(const QPushButton *button);

    static constexpr double pressedOpacity = 0.85;
    static constexpr double pressedScale = 0.98;
    static constexpr int pressDurationMs = 120;
};
