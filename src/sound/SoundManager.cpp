/*
 * Plays effects and loops by name and fades music players in and out. Effects sound on the
 * manager's own player or on a temporary child that removes itself when silent. Pause and Resume
 * set a transition status, start a volume tween and leave the final status to its completion
 * callback, which acts only if that transition still holds. The status lives in the player's
 * AudioParamteres or, without one, in a map kept here.
 */
#include "sound/SoundManager.h"

#include "platform/AudioSource.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "sound/AutoDestroyAudio.h"

namespace bf {

namespace {

// FadeOf fills this by position, so the order of the fields must match its braced list. The values
// must also stay equal to the defaults in AudioParamteres.
struct Fade {
    float maxVolume = 1;
    float minVolume = 0;
    float fadeInTime = 2;
    float fadeOutTime = 1;
};

// The fade of a music player; one without parameters gets the parameters' defaults.
Fade FadeOf(const AudioSource& obj) {
    if (const auto* params = obj.Object().GetComponent<AudioParamteres>()) {
        return {params->MaxVolume, params->MinVolume, params->FadeInTime, params->FadeOutTime};
    }
    return {};
}

} // namespace

void SoundManager::GameSound::Play(Scene& scene) const {
    // Without an active manager the sound is skipped; GetInstance has then already logged it.
    if (auto* manager = SoundManager::GetInstance(scene)) {
        manager->PlayOneTimeSoundEffect(SoundName, false, false);
    }
}

SoundManager* SoundManager::GetInstance(Scene& scene) {
    // Only an active manager can make a sound; an inactive one counts as missing.
    if (auto* object = scene.FindActive("SoundManager")) {
        if (auto* manager = object->GetComponent<SoundManager>()) {
            return manager;
        }
    }
    scene.GetLog().Write("Cant get the instance of the sound manager!");
    return nullptr;
}

AudioPlayer& SoundManager::OwnPlayer() {
    // Looked up on first use and kept; an object without a player gets one, so callers need no
    // null check.
    if (audioSource == nullptr) {
        audioSource = Object().GetComponent<AudioSource>();
    }
    if (audioSource == nullptr) {
        audioSource = &Object().AddComponent<AudioSource>();
    }
    return audioSource->Player();
}

void SoundManager::PlayOneTimeSoundEffect(const std::string& soundName, bool ignoreIfSoundBusy,
                                          bool separateObject, std::function<void()> feedback) {
    GetLog().Write("playing " + soundName);
    if (!IsSoundOn) {
        return;
    }
    for (const auto& entry : SoundEffects) {
        // The search goes on after a match, so entries that share a name are all handled.
        if (entry.SoundName != soundName) {
            continue;
        }
        // A separate object takes precedence over ignoreIfSoundBusy, and it is the only branch
        // that uses the feedback: the other two never call it.
        if (separateObject) {
            PlaySeparately(entry, feedback);
        } else if (ignoreIfSoundBusy) {
            auto& player = OwnPlayer();
            if (!player.IsPlaying()) {
                player.SetClip(entry.audio);
                player.SetVolume(entry.volume);
                player.SetLoop(false);
                player.Play();
            }
        } else {
            auto& player = OwnPlayer();
            // The busy-check branch and PlayLoop leave their entry's volume on this shared player,
            // so it is reset before the one-shot brings its own.
            player.SetVolume(1);
            player.PlayOneShot(entry.audio, entry.volume);
        }
    }
}

void SoundManager::PlaySeparately(const GameSound& entry, const std::function<void()>& feedback) {
    auto& temporary = Object().CreateChild("TemporaryAudio");
    auto& source = temporary.AddComponent<AudioSource>(entry.audio, entry.volume, false);
    // Playback starts before the watcher is attached, because AutoDestroyAudio discards the object
    // at the first update that finds the player silent.
    source.Player().Play();
    temporary.AddComponent<AutoDestroyAudio>(&source, feedback);
}

void SoundManager::PlayLoop(const std::string& soundName) {
    for (const auto& entry : SoundEffects) {
        if (entry.SoundName != soundName) {
            continue;
        }
        auto& player = OwnPlayer();
        player.SetClip(entry.audio);
        player.SetLoop(true);
        player.SetVolume(entry.volume);
        player.Play();
    }
}

void SoundManager::Stop() {
    auto& player = OwnPlayer();
    player.Stop();
    // The one-shot branch does not touch the loop flag, so it is not left set after a loop.
    player.SetLoop(false);
}

void SoundManager::Pause(const std::string& musicName) {
    // A name that is not in LevelMusics gives an empty list, and nothing happens.
    Pause(GetMusicObjectByName({musicName}));
}

void SoundManager::Pause(const std::vector<AudioSource*>& objects) {
    for (auto* obj : objects) {
        Pause(*obj);
    }
}

void SoundManager::Pause(AudioSource& obj) {
    const Fade fade = FadeOf(obj);
    auto& player = obj.Player();
    auto& tweens = GetScene().Tweens();
    // The status changes before the opposite fade is cancelled, so a completion of that fade would
    // no longer find TransitionToPlay and would do nothing.
    SetStatus(obj, AudioParametersStatus::TransitionToPause);
    tweens.CancelOn(obj.Object(), "fadeoin");
    // The fade starts from the current volume, so turning round in mid-fade makes no jump: a pause
    // at 0.5 goes from 0.5 to minVolume, still over the whole fadeOutTime. The callbacks hold
    // references to the player and its source, and the tween is tied to their object.
    tweens.Fade(
        player.Volume(), fade.minVolume, fade.fadeOutTime, [&player](float v) { player.SetVolume(v); },
        "fadeout", [this, &obj] { onPauseComplete(obj); }, &obj.Object());
}

void SoundManager::Resume(const std::string& musicName) {
    Resume(GetMusicObjectByName({musicName}));
}

void SoundManager::Resume(const std::vector<AudioSource*>& objects) {
    for (auto* obj : objects) {
        Resume(*obj);
    }
}

void SoundManager::Resume(AudioSource& obj) {
    const Fade fade = FadeOf(obj);
    auto& player = obj.Player();
    auto& tweens = GetScene().Tweens();
    // A player still sounding (inside its fade-out) carries on; a paused one continues where it was;
    // one that was stopped (its object was hidden) starts again.
    if (!player.IsPlaying()) {
        player.UnPause();
        if (!player.IsPlaying()) {
            player.Play();
        }
    }
    SetStatus(obj, AudioParametersStatus::TransitionToPlay);
    tweens.CancelOn(obj.Object(), "fadeout");
    tweens.Fade(
        player.Volume(), fade.maxVolume, fade.fadeInTime, [&player](float v) { player.SetVolume(v); },
        "fadeoin", [this, &obj] { onResumeComplete(obj); }, &obj.Object());
}

void SoundManager::onPauseComplete(AudioSource& obj) {
    // A Resume during the fade has already set TransitionToPlay; pausing now would silence music
    // that was just asked back.
    if (StatusOf(obj) == AudioParametersStatus::TransitionToPause) {
        SetStatus(obj, AudioParametersStatus::Paused);
        obj.Player().Pause();
    }
}

void SoundManager::onResumeComplete(AudioSource& obj) {
    if (StatusOf(obj) == AudioParametersStatus::TransitionToPlay) {
        SetStatus(obj, AudioParametersStatus::Playing);
    }
}

std::vector<AudioSource*>
SoundManager::GetMusicObjectByName(const std::vector<std::string>& musicNames) const {
    std::vector<AudioSource*> found;
    for (const auto& name : musicNames) {
        // Results follow the order of the names, then of LevelMusics. Nothing removes duplicates,
        // so a name given twice returns its players twice.
        for (const auto& entry : LevelMusics) {
            if (entry.MusicName == name && entry.music != nullptr) {
                found.push_back(entry.music);
            }
        }
    }
    return found;
}

void SoundManager::DisableAllMusic() {
    // A copy: hiding a child runs its components, which may change the children.
    const auto children = Object().Children();
    // This covers every child, not just the players in LevelMusics, so temporary effect players
    // are hidden too.
    for (auto* child : children) {
        child->SetActive(false);
    }
}

void SoundManager::EnableAllMusic() {
    const auto children = Object().Children();
    for (auto* child : children) {
        // Activating one child may destroy another that is still in the copied list; that one is
        // skipped.
        if (!child->IsDestroyed()) {
            child->SetActive(true);
        }
    }
}

AudioParametersStatus SoundManager::StatusOf(const AudioSource& obj) const {
    if (const auto* params = obj.Object().GetComponent<AudioParamteres>()) {
        return params->Status;
    }
    // A player that was never paused or resumed here has no entry and counts as Playing, the same
    // start value as in AudioParamteres.
    const auto found = untrackedStatus_.find(&obj);
    return found == untrackedStatus_.end() ? AudioParametersStatus::Playing : found->second;
}

void SoundManager::SetStatus(AudioSource& obj, AudioParametersStatus status) {
    if (auto* params = obj.Object().GetComponent<AudioParamteres>()) {
        params->Status = status;
    } else {
        untrackedStatus_[&obj] = status;
    }
}

void SoundManager::OnFirstActivation() {
    if (!IsSoundOn) {
        DisableAllMusic();
    }
}

void SoundManager::OnDestroyed() {
    // Fade completions call back into this manager, so none may outlive it.
    auto& tweens = GetScene().Tweens();
    for (const auto& entry : LevelMusics) {
        if (entry.music != nullptr) {
            // Either fade may be running, so both tags are cancelled.
            tweens.CancelOn(entry.music->Object(), "fadeoin");
            tweens.CancelOn(entry.music->Object(), "fadeout");
        }
    }
}

} // namespace bf
