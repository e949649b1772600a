/*
 * Plays one main clip, looped or once, and overlapping one-shots on mixer channels shared with the
 * other players. Each voice pairs a channel with the chunk started on it, and Sounding checks that
 * pair before a voice's channel is changed, because the mixer gives finished channels to new
 * sounds. Chunks come from the device, which also notes each successful start.
 */
#include "platform/sdl/SdlAudioPlayer.h"

#include "platform/sdl/SdlAudioDevice.h"

#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

namespace bf {

namespace {

int MixVolume(float volume) {
    // MIX_MAX_VOLUME is 128, so 0.5 gives 64, while 1.5 is clamped and gives 128.
    return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

} // namespace

SdlAudioPlayer::~SdlAudioPlayer() {
    Stop();
}

bool SdlAudioPlayer::Sounding(const Voice& voice) {
    return voice.channel >= 0 && Mix_Playing(voice.channel) != 0 &&
           Mix_GetChunk(voice.channel) == voice.chunk;
}

void SdlAudioPlayer::SetVolume(float volume) {
    volume_ = volume;
    if (Sounding(main_)) {
        Mix_Volume(main_.channel, MixVolume(volume_));
    }
}

void SdlAudioPlayer::Play() {
    if (Sounding(main_)) {
        Mix_HaltChannel(main_.channel);
    }
    main_ = {};
    paused_ = false;
    Mix_Chunk* chunk = device_.Chunk(clip_);
    if (chunk == nullptr) {
        return;
    }
    const int channel = Mix_PlayChannel(-1, chunk, loop_ ? -1 : 0);
    if (channel < 0) {
        return;
    }
    // A channel keeps the volume of its previous sound, so it is set at each start.
    Mix_Volume(channel, MixVolume(volume_));
    main_ = {channel, chunk};
    device_.NoteStarted(clip_);
}

void SdlAudioPlayer::PlayOneShot(const std::string& clip, float volumeScale) {
    Mix_Chunk* chunk = device_.Chunk(clip);
    if (chunk == nullptr) {
        return;
    }
    const int channel = Mix_PlayChannel(-1, chunk, 0);
    if (channel < 0) {
        return;
    }
    // The volume is fixed here: a later SetVolume reaches the main voice only.
    Mix_Volume(channel, MixVolume(volume_ * volumeScale));
    // Dropping finished voices at each new one-shot keeps the list from growing with every effect
    // played.
    std::erase_if(oneShots_, [](const Voice& voice) { return !Sounding(voice); });
    oneShots_.push_back({channel, chunk});
    device_.NoteStarted(clip);
}

void SdlAudioPlayer::Pause() {
    if (Sounding(main_)) {
        Mix_Pause(main_.channel);
        paused_ = true;
    }
}

void SdlAudioPlayer::UnPause() {
    if (paused_ && Sounding(main_)) {
        Mix_Resume(main_.channel);
    }
    paused_ = false;
}

void SdlAudioPlayer::Stop() {
    if (Sounding(main_)) {
        Mix_HaltChannel(main_.channel);
    }
    for (const auto& voice : oneShots_) {
        if (Sounding(voice)) {
            Mix_HaltChannel(voice.channel);
        }
    }
    Forget();
}

void SdlAudioPlayer::Forget() {
    main_ = {};
    oneShots_.clear();
    paused_ = false;
}

bool SdlAudioPlayer::IsPlaying() const {
    const bool oneShot = std::any_of(oneShots_.begin(), oneShots_.end(), Sounding);
    // The mixer counts a paused channel as playing, so the flag is needed to report a paused clip
    // as silent.
    return oneShot || (!paused_ && Sounding(main_));
}

double SdlAudioPlayer::ClipLength(const std::string& clip) const {
    return device_.LengthOf(clip);
}

} // namespace bf
