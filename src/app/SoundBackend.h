#pragma once

#include <QUrl>
#include <QtPlugin>
#include <memory>

/// What the sound module offers the application: effects loaded from files and played through
/// the audio system. The module is loaded when the first cue is asked for, so that neither Qt
/// Multimedia nor the audio system's libraries are part of a launch that plays no sound.
///
/// Everything here is inline, so the module needs nothing from the application's libraries.
class SoundBackend
{
public:
    /// One loaded sound; play() restarts a sound that is still playing only after stop().
    class Effect
    {
    public:
        virtual ~Effect() = default;
        virtual void stop() = 0;
        virtual void play() = 0;
    };

    virtual ~SoundBackend() = default;
    /// An effect for the file, or null when there is no output device to play it on.
    virtual std::unique_ptr<Effect> createEffect(const QUrl &source) = 0;
};

#define SoundBackend_iid "org.brisklet.SoundBackend/1"
Q_DECLARE_INTERFACE(SoundBackend, SoundBackend_iid)
