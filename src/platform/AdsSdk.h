#pragma once

#include <functional>
#include <string>

namespace bf {

// What the advertising SDK reports when it has started.
struct AdsInitializationStatus {
    bool ready = false;
    std::string description;
};

// The advertising SDK: one operation, initialise with a completion callback.
class AdsSdk {
public:
    virtual ~AdsSdk() = default;
    virtual void Initialize(std::function<void(const AdsInitializationStatus&)> done) = 0;
};

// An advertising layer that shows nothing: initialising completes at once.
class NullAdsSdk : public AdsSdk {
public:
    void Initialize(std::function<void(const AdsInitializationStatus&)> done) override {
        ++initializeCount;
        if (done) {
            done({true, "no advertising on this platform"});
        }
    }
    int initializeCount = 0;
};

} // namespace bf
