#include "decor/WaterShimmer.h"

#include "platform/Displays.h"
#include "platform/GameObject.h"

#include <cmath>

namespace bf {

void WaterShimmer::OnFirstActivation() {
    if (WavesA != nullptr) {
        restA_ = WavesA->Object().LocalPosition();
    }
    if (WavesB != nullptr) {
        restB_ = WavesB->Object().LocalPosition();
    }
}

void WaterShimmer::Update() {
    if (period <= 0) {
        return;
    }
    // The phase is taken from the clock modulo the period, so it keeps its precision in a long run.
    constexpr double tau = 6.283185307179586;
    const double phase = std::fmod(Now(), static_cast<double>(period)) / period;
    const auto swell = static_cast<float>(std::sin(tau * phase));
    // The crests also bob a third as far up and down, a quarter swell behind the drift.
    const auto bob = static_cast<float>(std::cos(tau * phase)) * drift / 3;
    const float rise = 0.5f + 0.5f * swell;
    if (WavesA != nullptr) {
        Place(*WavesA, restA_ + Vector3{drift * swell, bob, 0}, opacity * rise);
    }
    if (WavesB != nullptr) {
        Place(*WavesB, restB_ + Vector3{-drift * swell, bob, 0}, opacity * (1 - rise));
    }
}

void WaterShimmer::Place(ImageDisplay& layer, Vector3 position, float alpha) {
    layer.Object().SetLocalPosition(position);
    layer.colour.a = alpha;
}

} // namespace bf
