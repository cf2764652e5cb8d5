#include "sound/MultimediaSoundBackend.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>

namespace {

/// QSoundEffect loads and plays asynchronously, so neither stop() nor play() ever waits for
/// the audio system.
class SoundEffect : public SoundBackend::Effect
{
public:
    SoundEffect(const QUrl &source, const QAudioDevice &device) : m_effect(device)
    {
        m_effect.setSource(source);
    }

    void stop() override { m_effect.stop(); }
    void play() override { m_effect.play(); }

private:
    QSoundEffect m_effect;
};

} // namespace

std::unique_ptr<SoundBackend::Effect> MultimediaSoundBackend::createEffect(const QUrl &source)
{
    // Without an output device (a server or a CI machine) there is nothing to play on, and
    // QSoundEffect would only complain about it.
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        return nullptr;
    }
    return std::make_unique<SoundEffect>(source, device);
}
