#pragma once

#include "app/FreeMemory.h"

#include <QTimer>
#include <QWidget>

/// A top-level window that can give its native window back while it is hidden. The widgets and
/// what they hold stay (Qt keeps the backing store too); the next show makes a new native window
/// at the same place, which costs a few milliseconds. A window that is kept built but shows only
/// now and then (the popover, the card, the settings) then holds no window of the window
/// system's between times, nor Qt's bookkeeping of a window that was once active, which grew
/// with every activation.
template <typename Base> class ReleasableWindow : public Base
{
public:
    using Base::Base;

    /// Lets the native window go if the window is hidden (nothing happens while it shows).
    void releaseNativeWindow()
    {
        if (!this->isVisible() && this->testAttribute(Qt::WA_WState_Created)) {
            this->destroy();
        }
    }

    /// Does so from the event loop (never in the middle of hiding the window), and gives back
    /// what the window's painting used.
    void releaseNativeWindowLater()
    {
        QTimer::singleShot(0, this, [this] {
            releaseNativeWindow();
            FreeMemory::giveBack();
        });
    }
};
