#pragma once

#include <QObject>

class QWidget;

/// Whether the application presents itself as a regular application (while one of its windows is
/// on screen) or as a tray-only accessory (the rest of the time). The window controllers switch
/// it; everything that cares about the mode reads it here.
///
/// On Linux desktops there is no application-wide policy to call: a window of ours shows in the
/// task bar and the window switcher exactly while it is open, which is the regular mode already.
/// So the class records the mode and brings windows forward; a macOS build may call the native
/// activation policy from setMode().
class ApplicationMode : public QObject
{
    Q_OBJECT

public:
    enum class Mode
    {
        /// Tray only: no window of ours is open.
        accessory,
        /// A window of ours is being shown.
        regular
    };
    Q_ENUM(Mode)

    /// Starts as an accessory, as the application launches.
    explicit ApplicationMode(QObject *parent = nullptr);

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);

    /// Shows `window` (again), raises it above the other windows and gives it the keyboard, the
    /// way an application becoming active brings its window to the front.
    static void bringToFront(QWidget *window);

signals:
    void modeChanged(ApplicationMode::Mode mode);

private:
    Mode m_mode = Mode::accessory;
};
