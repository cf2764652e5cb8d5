#pragma once

class QWidget;
class ReducedMotion;

/// The one-shot bounce of a symbol: the widget showing it (an icon label) briefly grows and
/// settles back. Playing again while a bounce runs restarts it. Nothing moves with reduced
/// motion on, and a widget that already carries another graphics effect is left alone.
class SymbolBounce
{
public:
    static void play(QWidget *iconWidget, const ReducedMotion &reducedMotion);
    /// Whether a bounce is under way on the widget.
    static bool isPlaying(const QWidget *iconWidget);
};
