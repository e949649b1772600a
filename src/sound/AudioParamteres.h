#pragma once

#include "platform/Component.h"

namespace bf {

class AudioSource;

// Where a music player is in its pause and resume cycle.
enum class AudioParametersStatus { Playing = 0, TransitionToPlay = 1, TransitionToPause = 2, Paused = 3 };

// Fade parameters of one music player, kept on the player's object next to its AudioSource.
class AudioParamteres : public Component {
public:
    // Volume a resume fades up to.
    float MaxVolume = 1;
    // Volume a pause fades down to.
    float MinVolume = 0;
    // Seconds a resume fade lasts.
    float FadeInTime = 2;
    // Seconds a pause fade lasts.
    float FadeOutTime = 1;
    // The state of the cycle; the sound manager's fades move it on.
    AudioParametersStatus Status = AudioParametersStatus::Playing;
    // Whether the player starts its clip whenever its object is activated while the music is meant to
    // sound (not paused): a hidden player falls silent, and this brings the music back with sound on.
    bool PlayOnActivation = false;

    // The player on this object (the first AudioSource), or null.
    AudioSource* Source() const;

protected:
    void OnShown() override;
    void OnFirstActivation() override;

private:
    // Looks at the volume a little after start: a player left at its minimum counts as paused.
    Routine<> CheckStartVolume();

    // The start-up check was started but has not finished (hiding the object ends it).
    bool startupPending_ = false;
};

} // namespace bf
