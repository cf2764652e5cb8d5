#pragma once

#include "model/AppState.h"

#include <QSet>
#include <QWidget>
#include <functional>

class Dialogs;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class SettingsGroup;
class Store;
class ToggleSwitch;
class TriggerEngine;

/// The "General" tab: the user's preferences, each written to the store and saved the moment it
/// changes (there is no Save for this tab), and the reset of activities and progress behind a
/// confirmation.
class GeneralSettingsView : public QWidget
{
    Q_OBJECT

public:
    /// The bounds of a stepper; the spin box stops there.
    struct Bounds
    {
        int minimum;
        int maximum;
    };
    static constexpr Bounds cooldownBounds{1, 240};
    static constexpr Bounds resetHourBounds{0, 23};
    static constexpr int width = 520;

    GeneralSettingsView(Store &store, TriggerEngine &engine, Dialogs &dialogs,
                        QWidget *parent = nullptr);
    ~GeneralSettingsView() override;

    /// Adds a row to the group of the alert intensity and the sounds, below the rows already
    /// there (and above the group's footer).
    void addPreferenceRow(QWidget *label, QWidget *control);
    /// The controls Tab reaches, in the order of their rows, top to bottom.
    QList<QWidget *> controlsInRowOrder() const;

    /// "Cooldown between alerts: 10 min".
    static QString cooldownText(qint64 minutes);
    /// "Daily reset hour: 07:00".
    static QString resetHourText(qint64 hour);

    /// While the reset confirmation is open.
    bool isResetConfirmShowing() const { return m_showResetConfirm; }

    // The controls, for tests and the gallery.
    QSpinBox *cooldownStepper() const { return m_cooldown; }
    QLabel *cooldownLabel() const { return m_cooldownLabel; }
    QComboBox *rotationPicker() const { return m_rotation; }
    QSpinBox *resetHourStepper() const { return m_resetHour; }
    QLabel *resetHourLabel() const { return m_resetHourLabel; }
    QComboBox *alertIntensityPicker() const { return m_intensity; }
    ToggleSwitch *soundsSwitch() const { return m_sounds; }
    QPushButton *resetButton() const { return m_reset; }

protected:
    bool event(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    /// Writes one field of the settings and saves at once.
    void write(const std::function<void(Settings &)> &change);
    void refresh(const AppState &state);
    void confirmReset();
    void fitHeight();
    void followRowsWithTab();
    /// Notes when the user types into `stepper`'s field, until the number is committed.
    void watchTyping(QSpinBox *stepper);
    /// Commits every number typed but not yet entered.
    void commitTyping();

    Store &m_store;
    TriggerEngine &m_engine;
    Dialogs &m_dialogs;
    bool m_showResetConfirm = false;
    /// The steppers with a number typed into them and not yet committed.
    QSet<QSpinBox *> m_typing;

    QSpinBox *m_cooldown = nullptr;
    QLabel *m_cooldownLabel = nullptr;
    QComboBox *m_rotation = nullptr;
    QSpinBox *m_resetHour = nullptr;
    QLabel *m_resetHourLabel = nullptr;
    QComboBox *m_intensity = nullptr;
    ToggleSwitch *m_sounds = nullptr;
    SettingsGroup *m_alertsGroup = nullptr;
    QPushButton *m_reset = nullptr;
};
