/*
 * Gives behaviours their access to the scene, their on/off switch, timed routines and named
 * messages. Clock, log and platform are reached through the owning object's scene, so these calls
 * need an attached object. Routines live in a runner made on the first accepted StartRoutine, and
 * messages run through a handler list that may grow while it is being walked.
 */
#include "platform/Component.h"

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/RoutineRunner.h"
#include "platform/Scene.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace bf {

Component::~Component() = default;

Scene& Component::GetScene() const {
    return object_->GetScene();
}

Platform& Component::GetPlatform() const {
    return GetScene().GetPlatform();
}

Log& Component::GetLog() const {
    return GetScene().GetLog();
}

const FrameClock& Component::Clock() const {
    return GetScene().Clock();
}

double Component::Now() const {
    return Clock().Now();
}

double Component::DeltaTime() const {
    return Clock().DeltaTime();
}

bool Component::IsActiveAndEnabled() const {
    return enabled_ && !destroyed_ && object_ != nullptr && object_->ActiveInHierarchy();
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) {
        return;
    }
    enabled_ = enabled;
    auto& scene = GetScene();
    // The new flag is set first, so the scene sees it in the calls below; before the scene has
    // started, no show or hide step follows this mark.
    scene.MarkActivityStale();
    if (!scene.Started()) {
        return;
    }
    if (enabled) {
        scene.ShowComponent(*this);
    } else {
        scene.HideComponent(*this);
    }
}

void Component::StartRoutine(Routine<> routine) {
    if (!IsActiveAndEnabled()) {
        GetLog().Write("Routine not started: " + TypeName() + " on " + object_->Name() + " is inactive");
        return;
    }
    if (!routines_) {
        // The name callback keeps a bare this; the component owns the runner and can't be copied
        // or moved, so its address doesn't change under the callback.
        routines_ = std::make_unique<RoutineRunner>(Clock(), GetLog(),
                                                    [this] { return TypeName() + " on " + object_->Name(); });
    }
    routines_->Start(std::move(routine));
}

void Component::StopAllRoutines() {
    if (routines_) {
        routines_->StopAll();
    }
}

int Component::RoutineCount() const {
    return routines_ ? routines_->Count() : 0;
}

void Component::OnMessage(std::string name, std::function<void()> handler) {
    handlers_.push_back({std::move(name), [handler = std::move(handler)](const std::any&) {
                             handler();
                             return true;
                         }});
}

int Component::Deliver(std::string_view name, const std::any& argument) {
    int delivered = 0;
    // Handlers may register more handlers; only those present now are run.
    const std::size_t count = handlers_.size();
    // Walks by index because a handler that registers another may reallocate the vector, which
    // would invalidate iterators.
    for (std::size_t i = 0; i < count; ++i) {
        if (handlers_[i].name != name) {
            continue;
        }
        ++delivered;
        // A copy of the handler: one that registers more handlers moves the list while it runs.
        const Handler handler = handlers_[i];
        // Starts true so that only a handler that returns false is reported as a mismatch.
        bool accepted = true;
        GetScene().Guard(*this, handler.name.c_str(), [&] { accepted = handler.call(argument); });
        if (!accepted) {
            GetLog().Write("Message " + std::string(name) + " to " + TypeName() + " on " + object_->Name() +
                           ": argument of the wrong type");
        }
    }
    return delivered;
}

std::string Component::TypeName() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && readable ? readable : mangled;
    // __cxa_demangle returns malloc'd memory, so it is freed here once the text is copied; free
    // accepts the null of a failed call.
    std::free(readable);
    // Log lines name the class alone, without its namespaces.
    int depth = 0;
    // Only a "::" outside angle brackets moves the start: "bf::Box<bf::Item>" becomes
    // "Box<bf::Item>".
    std::size_t start = 0;
    for (std::size_t i = 0; i + 1 < name.size(); ++i) {
        if (name[i] == '<') {
            ++depth;
        } else if (name[i] == '>') {
            --depth;
        } else if (depth == 0 && name[i] == ':' && name[i + 1] == ':') {
            start = i + 2;
        }
    }
    return name.substr(start);
}

} // namespace bf
