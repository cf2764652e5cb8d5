#include "app/QtSoundOutput.h"

#include <QAudioDevice>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

namespace {

/// One loaded effect. QSoundEffect loads and plays asynchronously, so neither stop() nor
/// play() ever waits for the audio system.
class QtSoundCue : public SoundCue
{
public:
    QtSoundCue(const QUrl &source, const QAudioDevice &device) : m_effect(device)
    {
        m_effect.setSource(source);
    }

    void stop() override { m_effect.stop(); }
    void play() override { m_effect.play(); }

private:
    QSoundEffect m_effect;
};

} // namespace

QtSoundOutput::QtSoundOutput(QString folder) : m_folder(std::move(folder)) {}

std::unique_ptr<SoundCue> QtSoundOutput::createCue(const QString &name)
{
    const QString path = m_folder + QLatin1Char('/') + name + QStringLiteral(".wav");
    if (!QFileInfo(path).isFile()) {
        return nullptr;
    }
    // Without an output device (a server or a CI machine) there is nothing to play on, and
    // QSoundEffect would only complain about it.
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        return nullptr;
    }
    const QUrl source = path.startsWith(QLatin1Char(':'))
                            ? QUrl(QStringLiteral("qrc") + path)
                            : QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    return std::make_unique<QtSoundCue>(source, device);
}
