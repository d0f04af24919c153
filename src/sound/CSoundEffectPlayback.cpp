#include "sound/CSoundEffectPlayback.h"

#include <QUrl>

void CSoundEffectPlayback::play(const QString& wavFilePath) {
    stop();
    effect = std::make_unique<QSoundEffect>();
    effect->setSource(QUrl::fromLocalFile(wavFilePath));
    // Starts once loading finishes; a format the decoder does not know ends in Error.
    effect->play();
}

void CSoundEffectPlayback::stop() {
    if (effect) {
        effect->stop();
        effect.reset();
    }
}

bool CSoundEffectPlayback::isPlaying() const {
    // QSoundEffect counts a sound as playing from the request on, even while it is still
    // loading; only a loaded one can be heard.
    return effect && effect->status() == QSoundEffect::Ready && effect->isPlaying();
}

QSoundEffect::Status CSoundEffectPlayback::status() const {
    return effect ? effect->status() : QSoundEffect::Null;
}

// The module's entry point (see CWavPlayback.h).
extern "C" Q_DECL_EXPORT CWavPlayback* kivCreateWavPlayback() {
    return new CSoundEffectPlayback;
}
