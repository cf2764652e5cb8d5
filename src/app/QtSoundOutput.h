#pragma once

#include "app/PluginModule.h"
#include "engine/SoundOutput.h"

#include <QString>
#include <QStringList>

class SoundBackend;

/// Plays the cues from the application's resources (":/sounds/<Name>.wav") through the sound
/// module, which brings Qt Multimedia and the audio system with it. The module is loaded when
/// the first cue is asked for, never at launch: a session that plays no sound starts faster and
/// never meets the audio system (nor its complaints on standard error when there is none).
///
/// A cue whose file is missing, a module that cannot be loaded or a machine without any audio
/// output gives no cue at all: the player stays silent and asks again next time, so a device
/// plugged in later is used from then on.
class QtSoundOutput : public SoundOutput
{
public:
    /// The folder the cues are read from, and the folders the module is looked for in, in
    /// order; tests point them elsewhere.
    explicit QtSoundOutput(QString folder = QStringLiteral(":/sounds"),
                           QStringList moduleFolders = defaultModuleFolders());
    ~QtSoundOutput() override;
    QtSoundOutput(const QtSoundOutput &) = delete;
    QtSoundOutput &operator=(const QtSoundOutput &) = delete;

    std::unique_ptr<SoundCue> createCue(const QString &name) override;

    /// Whether the module has been loaded (it stays loaded for the life of the process).
    bool isModuleLoaded() const { return m_module.isLoaded(); }

    /// Next to the program (the build tree), then the installed place beside bin/.
    static QStringList defaultModuleFolders();
    /// The module's file name, without a folder.
    static QString moduleFileName();

private:
    SoundBackend *backend();

    QString m_folder;
    PluginModule m_module;
};
