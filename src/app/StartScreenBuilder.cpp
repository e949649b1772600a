#include "app/StartScreenBuilder.h"

#include "app/SceneKit.h"
#include "platform/Translation.h"
#include "ui/GenericButton.h"
#include "ui/SinglePlayerMultiPlayerController.h"

namespace bf {

StartScreenBuilder::Objects StartScreenBuilder::Build(GameObject& startSection, GameObject* avatarSelect,
                                                      GameObject* loginScreen) {
    auto& controller = startSection.AddComponent<SinglePlayerMultiPlayerController>();
    controller.AvatarSelect = avatarSelect;
    controller.LoginScreen = loginScreen;
    constexpr Vector2 size{10, 2};
    auto& single = SceneKit::Button(startSection, "SinglePlayerButton", {0, 1, 0}, size, Tr("Single player"),
                                    startSection, "onSinglePlayerClicked");
    auto& multi = SceneKit::Button(startSection, "MultiPlayerButton", {0, -2, 0}, size, Tr("Multi-player"),
                                   startSection, "onMultiPlayerClicked");
    return {controller, single, multi};
}

} // namespace bf
