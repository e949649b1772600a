#pragma once

#include "platform/Component.h"
#include "platform/Math.h"

#include <functional>
#include <string>
#include <vector>

namespace bf {

class GameObject;

// A player's portrait: one of the scene's portraits, chosen by avatar index, and the avatar's four
// voice clips, played in turn.
class BasicAvatar : public Component {
public:
    // The number of portraits (and so of avatars) the client's scene provides.
    static constexpr int PortraitCount = 12;

    // One portrait per avatar index, set up by the scene.
    std::vector<GameObject*> PortraitList;
    // The avatar shown.
    int index = 0;
    // Which of the avatar's voice clips plays next, 1 to 4.
    int soundIndex = 1;

    // Shows the portrait of that avatar only; an index without a portrait shows none and is logged.
    void SetAvatar(int selection);

    // Plays the avatar's next voice clip once on a player of its own; the sound manager calls
    // feedback when the clip has finished (never when sound is off).
    void PlaySound(std::function<void()> feedback);

    // The name of a voice clip: "avatar" and the avatar's number from 1, "_sound" and the clip's
    // number, as avatar3_sound2 for avatar index 2.
    static std::string VoiceClipName(int avatar, int clip);

    // The image name of an avatar's portrait: "avatar_" and the avatar's number from 1, as the voice
    // clips count, so "avatar_1" is avatar index 0.
    static std::string PortraitImageName(int avatar);

    // Adds placeholder portraits (children "Portrait1" onward, each an image named by
    // PortraitImageName, the first shown) and the portrait widget itself to an object.
    static BasicAvatar& AddTo(GameObject& object, Vector2 portraitSize, int drawOrder,
                              int count = PortraitCount);
};

} // namespace bf
