#pragma once

#include "views/ToggleSwitch.h"

class GeneralSettingsView;
class LaunchAtLogin;

/// The "Launch at login" switch of the General tab. Its position is the autostart entry's: read
/// again each time its window is shown (the desktop's own startup settings may have changed
/// it), and each flip writes or removes the entry at once. A flip that cannot be written springs
/// back and says why in its tooltip.
class LaunchAtLoginSwitch : public ToggleSwitch
{
    Q_OBJECT

public:
    explicit LaunchAtLoginSwitch(LaunchAtLogin &launchAtLogin, QWidget *parent = nullptr);

    /// Adds the row "Launch at login" with a switch on `launchAtLogin` to the General tab.
    static LaunchAtLoginSwitch *addRow(GeneralSettingsView &general, LaunchAtLogin &launchAtLogin);

    /// Reads the entry again.
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    LaunchAtLogin &m_launchAtLogin;
};
