/*
 * Records the order in which the platform calls a component's lifecycle hooks. Several probes can
 * share one journal, so their entries interleave in call order, while updates are counted per
 * probe.
 */
#pragma once

#include "platform/Component.h"
#include "platform/GameObject.h"

#include <string>
#include <vector>

namespace bf::test {

// A component that writes each lifecycle step it sees, as "name:Step", into a shared journal.
class LifecycleProbe : public Component {
public:
    // The journal is held by reference and must outlive the probe, whose OnDestroyed still writes
    // to it. Without logUpdates, Update moves its counter but leaves the journal alone.
    explicit LifecycleProbe(std::vector<std::string>& journal, bool logUpdates = false)
        : journal_(journal), logUpdates_(logUpdates) {}

    int updates = 0;
    int fixedUpdates = 0;

protected:
    void OnCreated() override { Write("Created"); }
    void OnShown() override { Write("Shown"); }
    void OnFirstActivation() override { Write("FirstActivation"); }
    void Update() override {
        ++updates;
        if (logUpdates_) {
            Write("Update");
        }
    }
    void FixedUpdate() override { ++fixedUpdates; }
    void OnHidden() override { Write("Hidden"); }
    void OnDestroyed() override { Write("Destroyed"); }

private:
    void Write(const char* step) { journal_.push_back(Object().Name() + ":" + step); }
    std::vector<std::string>& journal_;
    bool logUpdates_;
};

} // namespace bf::test
