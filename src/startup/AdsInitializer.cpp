#include "startup/AdsInitializer.h"

#include "platform/AdsSdk.h"
#include "platform/Platform.h"

namespace bf {

void AdsInitializer::OnFirstActivation() {
    // The client runs the same whether or not the SDK started.
    GetPlatform().ads.Initialize([](const AdsInitializationStatus&) {});
}

} // namespace bf
