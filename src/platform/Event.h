#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace bf {

// A list of handlers called in subscription order. A raise calls the handlers subscribed when it
// starts, so handlers may subscribe or unsubscribe (themselves or others) while it runs. Safe to
// raise from one thread while another subscribes: the list is copied on write.
template <typename... Args> class Event {
    struct Slot {
        std::uint64_t id;
        std::function<void(Args...)> handler;
    };
    using SlotList = std::vector<Slot>;

    struct State {
        std::mutex mutex;
        std::shared_ptr<const SlotList> slots = std::make_shared<const SlotList>();
        std::uint64_t nextId = 1;
        // Counts changes of the list, so that a Raiser sees without the lock whether its copy is
        // still the current list. Written under the mutex.
        std::atomic<std::uint64_t> version{0};

        void Replace(std::shared_ptr<const SlotList> list) {
            slots = std::move(list);
            version.store(version.load(std::memory_order_relaxed) + 1, std::memory_order_release);
        }

        std::shared_ptr<const SlotList> Snapshot() {
            std::lock_guard lock(mutex);
            return slots;
        }

        void Remove(std::uint64_t id) {
            std::lock_guard lock(mutex);
            auto copy = std::make_shared<SlotList>(*slots);
            std::erase_if(*copy, [id](const Slot& slot) { return slot.id == id; });
            Replace(std::move(copy));
        }
    };

public:
    // A handle to one subscription; copying it copies the handle, not the subscription.
    class Subscription {
    public:
        Subscription() = default;

        // Removes the handler; harmless when already removed or when the event is gone.
        void Disconnect() {
            if (auto state = state_.lock()) {
                state->Remove(id_);
            }
            state_.reset();
        }

    private:
        friend class Event;
        Subscription(std::weak_ptr<State> state, std::uint64_t id) : state_(std::move(state)), id_(id) {}
        std::weak_ptr<State> state_;
        std::uint64_t id_ = 0;
    };

    // Raises the event many times in a row from one thread, as a reader thread does for every line
    // it receives. It keeps the list of handlers from one raise to the next and takes it again only
    // after a subscription changed, which saves the lock and the shared count that every Raise
    // pays. The handlers called are the same as Raise would call. Use one Raiser from one thread
    // only; it must not outlive its event.
    class Raiser {
    public:
        explicit Raiser(const Event& event) : event_(event) {}

        void Raise(Args... args) {
            if (raising_) {
                // A handler raising again: the kept list must stay as it is for the outer raise.
                event_.Raise(args...);
                return;
            }
            auto& state = *event_.state_;
            if (!slots_ || state.version.load(std::memory_order_acquire) != version_) {
                std::lock_guard lock(state.mutex);
                slots_ = state.slots;
                version_ = state.version.load(std::memory_order_relaxed);
            }
            raising_ = true;
            struct Reset {
                bool& flag;
                ~Reset() { flag = false; }
            } reset{raising_};
            for (const auto& slot : *slots_) {
                slot.handler(args...);
            }
        }

    private:
        const Event& event_;
        std::shared_ptr<const SlotList> slots_;
        std::uint64_t version_ = 0;
        bool raising_ = false;
    };

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // Adds a handler at the end of the list.
    Subscription Subscribe(std::function<void(Args...)> handler) {
        std::lock_guard lock(state_->mutex);
        auto copy = std::make_shared<SlotList>(*state_->slots);
        const auto id = state_->nextId++;
        copy->push_back(Slot{id, std::move(handler)});
        state_->Replace(std::move(copy));
        return Subscription(state_, id);
    }

    // Calls every handler subscribed at this moment, in subscription order.
    void Raise(Args... args) const {
        const auto slots = state_->Snapshot();
        for (const auto& slot : *slots) {
            slot.handler(args...);
        }
    }

    // Whether anybody listens.
    bool HasSubscribers() const { return !state_->Snapshot()->empty(); }

    // Removes every handler.
    void Clear() {
        std::lock_guard lock(state_->mutex);
        state_->Replace(std::make_shared<const SlotList>());
    }

private:
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace bf
