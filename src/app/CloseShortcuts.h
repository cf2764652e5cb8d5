#pragma once

class QWidget;

/// Esc and the desktop's Close keys (Ctrl+W, Ctrl+F4) close a window of ours, as in other
/// desktop programs' secondary windows.
class CloseShortcuts
{
public:
    /// For as long as `window` exists; the keys work wherever the focus is inside it.
    static void install(QWidget *window);
};
