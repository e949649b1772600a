#include "platform/AudioSource.h"

#include "platform/GameObject.h"
#include "platform/Platform.h"

namespace bf {

AudioPlayer& AudioSource::Player() {
    if (!player_) {
        player_ = GetPlatform().audio.CreatePlayer(Object().Name());
        player_->SetClip(clip_);
        player_->SetVolume(volume_);
        player_->SetLoop(loop_);
    }
    return *player_;
}

void AudioSource::OnHidden() {
    // A hidden object makes no sound, as in any scene whose sources belong to their objects.
    if (player_ && player_->IsPlaying()) {
        player_->Stop();
    }
}

} // namespace bf
