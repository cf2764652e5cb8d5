/*
 * Keeps the switch and the autostart entry in step both ways: a flip goes to
 * LaunchAtLogin::setEnabled(), while changed(), a failed flip and each show bring the position
 * back through refresh().
 */
#include "views/LaunchAtLoginSwitch.h"

#include "model/LaunchAtLogin.h"
#include "views/GeneralSettingsView.h"

#include <QLabel>
#include <QSignalBlocker>

LaunchAtLoginSwitch::LaunchAtLoginSwitch(LaunchAtLogin &launchAtLogin, QWidget *parent)
    : ToggleSwitch(parent), m_launchAtLogin(launchAtLogin)
{
    setAccessibleName(tr("Launch at login"));
    refresh();
    connect(this, &ToggleSwitch::toggled, this, [this](bool on) {
        if (m_launchAtLogin.setEnabled(on)) {
            // Clears the error an earlier failed flip may have left.
            setToolTip(QString());
            return;
        }
        setToolTip(m_launchAtLogin.lastError());
        refresh();
    });
    connect(&m_launchAtLogin, &LaunchAtLogin::changed, this, [this] { refresh(); });
}

LaunchAtLoginSwitch *LaunchAtLoginSwitch::addRow(GeneralSettingsView &general,
                                                 LaunchAtLogin &launchAtLogin)
{
    auto *control = new LaunchAtLoginSwitch(launchAtLogin);
    general.addPreferenceRow(new QLabel(tr("Launch at login")), control);
    return control;
}

void LaunchAtLoginSwitch::refresh()
{
    // Without the blocker, setChecked() could emit toggled() and write back the entry just read.
    const QSignalBlocker quiet(this);
    setChecked(m_launchAtLogin.isEnabled());
}

void LaunchAtLoginSwitch::showEvent(QShowEvent *event)
{
    refresh();
    ToggleSwitch::showEvent(event);
}
