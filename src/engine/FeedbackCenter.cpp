#include "engine/FeedbackCenter.h"

#include "engine/SoundPlayer.h"
#include "model/Clock.h"
#include "model/Store.h"

FeedbackCenter::FeedbackCenter(Store &store, TriggerEngine &engine, SoundPlayer &soundPlayer,
                               QObject *parent)
    : QObject(parent), m_store(store), m_soundPlayer(soundPlayer)
{
    connect(&engine, &TriggerEngine::phaseChanged, this, &FeedbackCenter::onPhase);
    connect(&engine, &TriggerEngine::validationEvents, this, &FeedbackCenter::onValidation);
    // The first delivery is the phase the engine has now.
    onPhase(engine.phase());
}

void FeedbackCenter::onPhase(TriggerEngine::Phase phase)
{
    // Only changes count: pending after pending is the same nudge and stays quiet.
    if (m_lastPhase == phase) {
        return;
    }
    m_lastPhase = phase;
    m_nudgeCueOwed = false;
    if (phase == TriggerEngine::Phase::pending) {
        if (m_nudgeCueHeld) {
            m_nudgeCueOwed = true;
            return;
        }
        playSound(FeedbackSound::glass);
    }
}

void FeedbackCenter::setNudgeCueHeld(bool held)
{
    m_nudgeCueHeld = held;
    if (!held && m_nudgeCueOwed) {
        m_nudgeCueOwed = false;
        playSound(FeedbackSound::glass);
    }
}

void FeedbackCenter::onValidation(const TriggerEngine::ValidationEvent &event)
{
    m_lastValidationAt = m_store.clock().now();
    emit lastValidationAtChanged(m_lastValidationAt);

    Celebration celebration;
    ConfettiIntensity intensity = ConfettiIntensity::burst;
    FeedbackSound sound = FeedbackSound::pop;
    if (event.allGoalsMet) {
        celebration = Celebration::allGoalsMet(event.streakIfCompleted);
        intensity = ConfettiIntensity::celebration;
        sound = FeedbackSound::hero;
    } else {
        celebration = event.goalJustMet ? Celebration::goalMet() : Celebration::validated();
    }
    if (m_lastCelebration != celebration) {
        m_lastCelebration = celebration;
        emit lastCelebrationChanged(m_lastCelebration);
    }
    if (m_confettiIntensity != intensity) {
        m_confettiIntensity = intensity;
        emit confettiIntensityChanged(m_confettiIntensity);
    }

    playSound(sound);

    // Confetti follows every validation, whatever the sound setting; a view may still hold back
    // the animation when the user asked for reduced motion.
    ++m_confettiTrigger;
    emit confettiTriggerChanged(m_confettiTrigger);
}

void FeedbackCenter::playSound(FeedbackSound sound)
{
    if (!m_store.state().settings.soundsOn()) {
        return;
    }
    m_soundPlayer.play(sound);
}
