#pragma once

#include "app/SoundBackend.h"

#include <QObject>

/// The sound module: effects through Qt Multimedia's QSoundEffect on the default output.
class MultimediaSoundBackend : public QObject, public SoundBackend
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID SoundBackend_iid)
    Q_INTERFACES(SoundBackend)

public:
    std::unique_ptr<Effect> createEffect(const QUrl &source) override;
};
