/*
 * Turns a cue name into a playable object backed by an effect from the sound plugin. Each request
 * checks the file first, then obtains the plugin's interface and asks it for an effect. A failure
 * at any of these steps yields null.
 */
#include "app/QtSoundOutput.h"

#include "app/SoundBackend.h"
#include "engine/SoundCue.h"

#include <QFileInfo>
#include <QUrl>

namespace {

/// A cue played by one of the module's effects.
class ModuleCue : public SoundCue
{
public:
    explicit ModuleCue(std::unique_ptr<SoundBackend::Effect> effect) : m_effect(std::move(effect))
    {}

    void stop() override { m_effect->stop(); }
    void play() override { m_effect->play(); }

private:
    std::unique_ptr<SoundBackend::Effect> m_effect;
};

} // namespace

QtSoundOutput::QtSoundOutput(QString folder, QStringList moduleFolders)
    : m_folder(std::move(folder)), m_module(moduleFileName(), std::move(moduleFolders))
{}

QtSoundOutput::~QtSoundOutput() = default;

QStringList QtSoundOutput::defaultModuleFolders()
{
    return PluginModule::defaultFolders();
}

QString QtSoundOutput::moduleFileName()
{
    return QStringLiteral("brisklet-sound.so");
}

SoundBackend *QtSoundOutput::backend()
{
    // The cast gives null both when there is no root object and when that object does not
    // implement the interface.
    return qobject_cast<SoundBackend *>(m_module.instance());
}

std::unique_ptr<SoundCue> QtSoundOutput::createCue(const QString &name)
{
    const QString path = m_folder + QLatin1Char('/') + name + QStringLiteral(".wav");
    // Checked before backend(), so that a missing cue file does not load the module.
    if (!QFileInfo(path).isFile()) {
        return nullptr;
    }
    SoundBackend *sound = backend();
    if (!sound) {
        return nullptr;
    }
    // QUrl needs the qrc scheme for a resource path: ":/sounds/a.wav" becomes "qrc:/sounds/a.wav".
    const QUrl source = path.startsWith(QLatin1Char(':'))
                            ? QUrl(QStringLiteral("qrc") + path)
                            : QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    std::unique_ptr<SoundBackend::Effect> effect = sound->createEffect(source);
    if (!effect) {
        return nullptr;
    }
    return std::make_unique<ModuleCue>(std::move(effect));
}
