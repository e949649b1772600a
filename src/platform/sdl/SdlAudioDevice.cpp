/*
 * Opens the SDL mixer, on the silent driver if need be, and turns clip names into cached chunks
 * that the players start. Chunk tries the cache, then the source's samples, then the resolver's
 * file, and remembers failures so that a missing name is not tried again. Players keep a reference
 * to the device and raw chunk pointers, so they must be destroyed before it.
 */
#include "platform/sdl/SdlAudioDevice.h"

#include "platform/Log.h"
#include "platform/sdl/SdlAudioPlayer.h"

#include <SDL.h>
#include <SDL_mixer.h>

namespace bf {

SdlAudioDevice::SdlAudioDevice(Log& log, ClipSource source, FileResolver resolver)
    : log_(log), source_(std::move(source)), resolver_(std::move(resolver)) {
    if (OpenMixer()) {
        return;
    }
    // No sound card (a server, a container, CI): the silent driver keeps every player working.
    const std::string error = Mix_GetError();
    log_.Write("Audio: no sound device (" + error + "); playing on the silent driver");
    // SDL reads this variable when the audio subsystem starts, so it is set before the second
    // attempt; the 1 replaces a value already in the environment.
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!OpenMixer()) {
        log_.Write(std::string("Audio: the silent driver does not open either: ") + Mix_GetError());
    }
}

bool SdlAudioDevice::OpenMixer() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Mix_SetError("%s", SDL_GetError());
        return false;
    }
    if (Mix_OpenAudio(Frequency, AUDIO_S16SYS, Channels, 1024) != 0) {
        // Undoes the start above, so that a second attempt can start audio with another driver.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_AllocateChannels(MixChannels);
    open_ = true;
    return true;
}

SdlAudioDevice::~SdlAudioDevice() {
    if (open_) {
        // Halts every channel first, since one may still be reading the samples freed below.
        Mix_HaltChannel(-1);
    }
    for (auto& [name, clip] : clips_) {
        // A chunk made from raw samples does not own them: this frees the chunk, and the clip's
        // vector frees the samples.
        Mix_FreeChunk(clip->chunk);
    }
    if (open_) {
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

std::string SdlAudioDevice::Driver() const {
    const char* driver = open_ ? SDL_GetCurrentAudioDriver() : nullptr;
    return driver != nullptr ? driver : "none";
}

std::unique_ptr<AudioPlayer> SdlAudioDevice::CreatePlayer(const std::string&) {
    return std::make_unique<SdlAudioPlayer>(*this);
}

Mix_Chunk* SdlAudioDevice::Chunk(const std::string& clip) {
    if (!open_ || clip.empty() || missing_.contains(clip)) {
        return nullptr;
    }
    if (const auto found = clips_.find(clip); found != clips_.end()) {
        return found->second->chunk;
    }
    auto made = std::make_unique<Clip>();
    if (source_) {
        // The mixer runs in stereo: each sample goes to both sides.
        const auto mono = source_(clip);
        made->samples.reserve(mono.size() * 2);
        for (const auto sample : mono) {
            made->samples.insert(made->samples.end(), {sample, sample});
        }
    }
    if (!made->samples.empty()) {
        // The mixer plays the samples in place; the clip keeps them for as long as it lives.
        made->chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(made->samples.data()),
                                        static_cast<Uint32>(made->samples.size() * sizeof(std::int16_t)));
    } else if (const auto path = resolver_ ? resolver_(clip) : std::string(); !path.empty()) {
        made->chunk = Mix_LoadWAV(path.c_str());
    }
    if (made->chunk == nullptr) {
        missing_.insert(clip);
        // A resolver logs the names it has no file for itself.
        if (!resolver_) {
            log_.Write("Audio: no sound for clip " + clip);
        }
        return nullptr;
    }
    auto* chunk = made->chunk;
    // Moving the pointer leaves the Clip and its sample buffer where they are, so the chunk stays
    // valid.
    clips_[clip] = std::move(made);
    return chunk;
}

double SdlAudioDevice::LengthOf(const std::string& clip) {
    const auto* chunk = Chunk(clip);
    if (chunk == nullptr) {
        return 0;
    }
    // 44100 * 2 * 2 = 176400 bytes a second, so a chunk of 88200 bytes lasts 0.5 seconds.
    constexpr double BytesPerSecond = Frequency * Channels * sizeof(std::int16_t);
    return static_cast<double>(chunk->alen) / BytesPerSecond;
}

} // namespace bf
