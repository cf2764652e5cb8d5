#pragma once

#include "engine/ConfettiIntensity.h"
#include "engine/FeedbackSound.h"
#include "engine/TriggerEngine.h"

#include <QDateTime>
#include <QObject>
#include <optional>

class SoundPlayer;
class Store;

/// Gives the user something back for what the trigger engine reports: the "Glass" cue when a
/// nudge is raised, and on every validation a cue, a confetti burst and a celebration that says
/// how much was achieved. It decides nothing about nudges; it only listens to the engine.
///
/// Views watching the confetti read confettiIntensity when confettiTrigger changes: the
/// intensity is always set before the counter moves.
class FeedbackCenter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qint64 confettiTrigger READ confettiTrigger NOTIFY confettiTriggerChanged)
    Q_PROPERTY(
        ConfettiIntensity confettiIntensity READ confettiIntensity NOTIFY confettiIntensityChanged)
    Q_PROPERTY(std::optional<FeedbackCenter::Celebration> lastCelebration READ lastCelebration
                   NOTIFY lastCelebrationChanged)
    Q_PROPERTY(std::optional<QDateTime> lastValidationAt READ lastValidationAt NOTIFY
                   lastValidationAtChanged)

public:
    /// What the last validation achieved.
    struct Celebration
    {
        enum class Kind
        {
            /// Every enabled activity reached its goal; `streak` counts today.
            allGoalsMet,
            /// An ordinary validation that met no goal.
            validated,
            /// This activity just reached its goal, others are still open.
            goalMet
        };

        Kind kind = Kind::validated;
        /// Only meaningful for allGoalsMet.
        qint64 streak = 0;

        static Celebration allGoalsMet(qint64 streak) { return {Kind::allGoalsMet, streak}; }
        static Celebration validated() { return {Kind::validated, 0}; }
        static Celebration goalMet() { return {Kind::goalMet, 0}; }

        bool operator==(const Celebration &other) const
        {
            return kind == other.kind && (kind != Kind::allGoalsMet || streak == other.streak);
        }
    };

    /// Subscribes to the engine's phase and validations; the engine is not kept. Built while a
    /// nudge is already pending, it plays "Glass" at once.
    FeedbackCenter(Store &store, TriggerEngine &engine, SoundPlayer &soundPlayer,
                   QObject *parent = nullptr);

    qint64 confettiTrigger() const { return m_confettiTrigger; }
    ConfettiIntensity confettiIntensity() const { return m_confettiIntensity; }
    const std::optional<Celebration> &lastCelebration() const { return m_lastCelebration; }
    /// When the last validation was handled; the overlay stays up while its confetti plays.
    const std::optional<QDateTime> &lastValidationAt() const { return m_lastValidationAt; }

    /// Plays the cue unless the user turned sounds off (a state without the setting plays).
    void playSound(FeedbackSound sound);

    /// While held (the desktop asks for quiet: do not disturb, a locked screen), a nudge that is
    /// raised plays no "Glass"; the cue comes when the hold ends, if that nudge is still pending.
    /// The cues of a validation are the user's own doing and always play.
    void setNudgeCueHeld(bool held);
    bool isNudgeCueHeld() const { return m_nudgeCueHeld; }

signals:
    void confettiTriggerChanged(qint64 trigger);
    void confettiIntensityChanged(ConfettiIntensity intensity);
    void lastCelebrationChanged(const std::optional<FeedbackCenter::Celebration> &celebration);
    void lastValidationAtChanged(const std::optional<QDateTime> &at);

private:
    void onPhase(TriggerEngine::Phase phase);
    void onValidation(const TriggerEngine::ValidationEvent &event);

    Store &m_store;
    SoundPlayer &m_soundPlayer;
    qint64 m_confettiTrigger = 0;
    ConfettiIntensity m_confettiIntensity = ConfettiIntensity::burst;
    std::optional<Celebration> m_lastCelebration;
    std::optional<QDateTime> m_lastValidationAt;
    std::optional<TriggerEngine::Phase> m_lastPhase;
    bool m_nudgeCueHeld = false;
    /// A nudge was raised while held and has not been answered yet.
    bool m_nudgeCueOwed = false;
};
