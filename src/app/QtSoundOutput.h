#pragma once

#include "engine/SoundOutput.h"

#include <QString>

/// Plays the cues through Qt Multimedia from the application's resources
/// (":/sounds/<Name>.wav"). A cue whose file is missing, or a machine without any audio output,
/// gives no cue at all: the player stays silent and asks again next time, so a device plugged
/// in later is used from then on.
class QtSoundOutput : public SoundOutput
{
public:
    /// The folder the cues are read from; tests point it elsewhere.
    explicit QtSoundOutput(QString folder = QStringLiteral(":/sounds"));

    std::unique_ptr<SoundCue> createCue(const QString &name) override;

private:
    QString m_folder;
};
