#pragma once

#include <QDBusVariant>
#include <QObject>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

/// Whether the user asked the desktop for less motion. GNOME says so with
/// org.gnome.desktop.interface enable-animations (read through the settings portal, which also
/// reports later changes, or with gsettings where no portal runs); KDE with an animation speed
/// of 0 (AnimationDurationFactor in the [KDE] group of kdeglobals). Elsewhere motion stays on.
class ReducedMotion : public QObject
{
    Q_OBJECT

public:
    /// Where the desktop's switches are read from; an empty answer means "this desktop has no
    /// such switch here".
    struct Readers
    {
        /// GNOME's enable-animations.
        std::function<std::optional<bool>()> animationsEnabled;
        /// KDE's AnimationDurationFactor.
        std::function<std::optional<double>()> animationDurationFactor;
    };

    /// Reads the running desktop, and follows the settings portal's change signal.
    explicit ReducedMotion(QObject *parent = nullptr);
    /// Reads through `readers` only (tests; a desktop without a session bus).
    explicit ReducedMotion(Readers readers, QObject *parent = nullptr);
    /// Motion on until followDesktop() is called: the reads (a bus round trip, perhaps a
    /// gsettings process) wait until the launch is done.
    static std::unique_ptr<ReducedMotion> deferred(QObject *parent = nullptr);

    /// Reads the running desktop from now on, and follows the settings portal's change signal.
    void followDesktop();

    bool isOn() const;
    /// Forces the answer (tests, the gallery); an empty value returns to the desktop's.
    void setOverride(std::optional<bool> on);

    /// Reads the desktop's switches again.
    void refresh();
    /// A change reported by the settings portal (its SettingChanged signal).
    void applySetting(const QString &settingsNamespace, const QString &key, const QVariant &value);

    /// The readers of the running desktop.
    static Readers desktopReaders();
    /// "true"/"false" as gsettings prints them; anything else is no answer.
    static std::optional<bool> parseGsettings(const QString &output);
    /// The [KDE] group's AnimationDurationFactor of a kdeglobals file's text.
    static std::optional<double> parseKdeGlobals(const QString &text);
    /// A portal value, unwrapped from the variants around it (Read wraps it twice).
    static QVariant unwrapPortalValue(const QVariant &value);

signals:
    void changed(bool on);

private slots:
    void onPortalSettingChanged(const QString &settingsNamespace, const QString &key,
                                const QDBusVariant &value);

private:
    void update();

    Readers m_readers;
    std::optional<bool> m_animationsEnabled;
    std::optional<double> m_durationFactor;
    std::optional<bool> m_override;
    bool m_on = false;
};
