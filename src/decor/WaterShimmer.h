#pragma once

#include "platform/Component.h"
#include "platform/Math.h"

namespace bf {

class ImageDisplay;

// Keeps a board's water moving at almost no cost: two layers of wave crests drift a little to and
// fro in opposite directions and cross-fade, so crests seem to rise and sink. Driven by the frame
// clock alone, so the same time always gives the same picture.
class WaterShimmer : public Component {
public:
    // The two wave layers, set up by the scene; each is moved on its own object.
    ImageDisplay* WavesA = nullptr;
    ImageDisplay* WavesB = nullptr;
    // Seconds for a whole swell: the layers drift out, back, and trade places in opacity.
    float period = 6;
    // Largest drift of a layer from where it was placed, in scene units.
    float drift = 0.15f;
    // Opacity of a layer at its brightest; the two together always add up to it.
    float opacity = 0.6f;

protected:
    void OnFirstActivation() override;
    void Update() override;

private:
    void Place(ImageDisplay& layer, Vector3 position, float alpha);
    Vector3 restA_{};
    Vector3 restB_{};
};

} // namespace bf
