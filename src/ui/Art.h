#pragma once

#include <string>

namespace bf {

// Names of the images the screens show, each the asset assets/images/<name>.svg. Portraits and rank
// insignia are named by BasicAvatar::PortraitImageName and BasicRankIcon::IconImageName.
namespace Art {

// The sea of a board, and the two layers of wave crests that drift over it.
inline constexpr const char* Water = "water";
inline constexpr const char* WavesA = "waves_a";
inline constexpr const char* WavesB = "waves_b";
// Shot markers: an explosion for a hit, a splash for a miss (they differ in shape as well as colour),
// and the fire on the player's own hit ships on the mini board.
inline constexpr const char* HitMarker = "marker_hit";
inline constexpr const char* MissMarker = "marker_miss";
inline constexpr const char* FireMarker = "marker_fire";
// Button icons.
inline constexpr const char* MenuIcon = "icon_menu";
inline constexpr const char* SoundIcon = "icon_sound_on";
inline constexpr const char* SoundOffIcon = "icon_sound_off";
inline constexpr const char* RingIcon = "icon_ring";
inline constexpr const char* ChatIcon = "icon_chat";
inline constexpr const char* GiveUpIcon = "icon_give_up";
inline constexpr const char* BackIcon = "icon_back";
inline constexpr const char* CloseIcon = "icon_close";
inline constexpr const char* SendIcon = "icon_send";
inline constexpr const char* SettingsIcon = "icon_settings";
inline constexpr const char* LeaderboardIcon = "icon_leaderboard";
inline constexpr const char* PlayIcon = "icon_play";
inline constexpr const char* AvatarIcon = "icon_avatar";
// Emblems and decorations.
inline constexpr const char* AnchorEmblem = "emblem_anchor";
inline constexpr const char* BattleshipEmblem = "emblem_battleship";
inline constexpr const char* TrophyEmblem = "emblem_trophy";
inline constexpr const char* SunkEmblem = "emblem_sunk";
inline constexpr const char* Star = "star";
inline constexpr const char* Seagull = "seagull";

// A ship's hull seen from above, bow along +x, for sizes 2 to 5; a sunk ship shows its wreck.
inline std::string Hull(int size) {
    return "hull_" + std::to_string(size);
}
inline std::string Wreck(int size) {
    return "hull_" + std::to_string(size) + "_wreck";
}

} // namespace Art

} // namespace bf
