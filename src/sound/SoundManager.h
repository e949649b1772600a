#pragma once

#include "platform/Component.h"
#include "sound/AudioParamteres.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace bf {

class AudioPlayer;
class AudioSource;

// Plays the game's named sound effects and fades its music pieces in and out, under one global
// sound switch. One per scene, on an object named "SoundManager"; the music players are its children.
class SoundManager : public Component {
public:
    // One effect entry: a name, a clip and the volume this clip plays at.
    struct GameSound {
        std::string SoundName;
        std::string audio;
        float volume = 1;

        // Plays this entry's name once over the scene's sound manager's own player.
        void Play(Scene& scene) const;
    };

    // One music entry: a name and the music player it stands for.
    struct GameMusics {
        std::string MusicName;
        AudioSource* music = nullptr;
    };

    // The effect table; entries play in this order.
    std::vector<GameSound> SoundEffects;
    // The music table.
    std::vector<GameMusics> LevelMusics;
    // The global sound switch.
    bool IsSoundOn = true;
    // The manager's own player; the AudioSource of its object when not set.
    AudioSource* audioSource = nullptr;

    // The sound manager of the scene, looked up by the active object named "SoundManager" at every
    // call; logs and yields null when there is none.
    static SoundManager* GetInstance(Scene& scene);

    // Plays every effect entry of this name once: on a temporary player of its own (separateObject,
    // reporting through feedback when done), on the own player only when it is idle
    // (ignoreIfSoundBusy), or over whatever the own player plays. Nothing plays with sound off.
    void PlayOneTimeSoundEffect(const std::string& soundName, bool ignoreIfSoundBusy, bool separateObject,
                                std::function<void()> feedback = {});
    // Loops every effect entry of this name on the own player, sound switch or not.
    void PlayLoop(const std::string& soundName);
    // Stops the own player and ends its looping.
    void Stop();

    // Fades the named music pieces out and then pauses them.
    void Pause(const std::string& musicName);
    // Fades each of these music players out and then pauses it.
    void Pause(const std::vector<AudioSource*>& objects);
    // Fades one music player out and then pauses it.
    void Pause(AudioSource& obj);
    // Plays the named music pieces and fades them in.
    void Resume(const std::string& musicName);
    // Plays each of these music players and fades it in.
    void Resume(const std::vector<AudioSource*>& objects);
    // Plays one music player (a paused one carries on where it was) and fades it in.
    void Resume(AudioSource& obj);

    // The music players of the entries with these names, name by name, in table order.
    std::vector<AudioSource*> GetMusicObjectByName(const std::vector<std::string>& musicNames) const;

    // End of a pause fade: pauses the player unless a newer request changed its course.
    void onPauseComplete(AudioSource& obj);
    // End of a resume fade: the player counts as playing unless a newer request changed its course.
    void onResumeComplete(AudioSource& obj);

    // Deactivates every child object: the music players and any temporary effect players.
    void DisableAllMusic();
    // Activates every child object again.
    void EnableAllMusic();

    // The pause and resume state of a music player (players without parameters are tracked here).
    AudioParametersStatus StatusOf(const AudioSource& obj) const;

protected:
    void OnFirstActivation() override;
    void OnDestroyed() override;

private:
    AudioPlayer& OwnPlayer();
    void SetStatus(AudioSource& obj, AudioParametersStatus status);
    void PlaySeparately(const GameSound& entry, const std::function<void()>& feedback);

    // Status of music players that carry no fade parameters.
    std::map<const AudioSource*, AudioParametersStatus> untrackedStatus_;
};

} // namespace bf
