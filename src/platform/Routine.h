#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

namespace bf {

class RoutineRunner;

namespace detail {

// What the runner knows of one started routine: the innermost coroutine waiting, and until when.
struct RoutineRoot {
    RoutineRunner* runner = nullptr;
    std::coroutine_handle<> leaf;
    std::int64_t wakeAtMicros = 0;
    std::uint64_t resumeFrame = 0;
    bool finished = false;
    std::exception_ptr error;
    // When set, the routine also waits for this to hold; it is asked once per frame.
    std::function<bool()> condition;
};

struct RoutinePromiseBase {
    RoutineRoot* root = nullptr;
    std::coroutine_handle<> continuation;
    std::exception_ptr error;

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <typename Promise>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> self) noexcept {
            auto& promise = self.promise();
            if (promise.continuation) {
                promise.root->leaf = promise.continuation;
                return promise.continuation;
            }
            promise.root->finished = true;
            promise.root->error = promise.error;
            return std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };

    std::suspend_always initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { error = std::current_exception(); }

    RoutineRoot& Root() const {
        if (root == nullptr) {
            throw std::logic_error("a routine waited without being started by a component");
        }
        return *root;
    }
};

// Suspends the awaiting coroutine until the runner's clock reaches a time.
void ScheduleWait(RoutineRoot& root, std::coroutine_handle<> leaf, double seconds, bool oneFrame);

// Suspends the awaiting coroutine until a condition holds, asked once per frame from the next one.
void ScheduleCondition(RoutineRoot& root, std::coroutine_handle<> leaf, std::function<bool()> condition);

} // namespace detail

template <typename T> class Routine;

namespace detail {

// The promise of a routine that hands back a value.
template <typename T> struct RoutinePromise : RoutinePromiseBase {
    std::optional<T> value;
    Routine<T> get_return_object();
    void return_value(T result) { value = std::move(result); }
    T Take() { return std::move(*value); }
};

// The promise of a routine that hands back nothing.
template <> struct RoutinePromise<void> : RoutinePromiseBase {
    Routine<void> get_return_object();
    void return_void() {}
    void Take() {}
};

} // namespace detail

// A timed routine: a coroutine resumed by the frame loop. Start it with a component's
// StartRoutine; inside, co_await WaitSeconds, NextFrame or another Routine (whose co_return value
// the co_await yields). Move-only; destroying it ends it and every routine it waits on.
template <typename T = void> class [[nodiscard]] Routine {
public:
    using promise_type = detail::RoutinePromise<T>;

    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    ~Routine() { Reset(); }

    // Awaiting a routine runs it as part of the awaiting one, which resumes when it ends.
    bool await_ready() const noexcept { return false; }
    template <typename Promise> std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> parent) {
        auto& child = handle_.promise();
        child.root = &parent.promise().Root();
        child.continuation = parent;
        child.root->leaf = handle_;
        return handle_;
    }
    T await_resume() {
        auto& promise = handle_.promise();
        if (promise.error) {
            std::rethrow_exception(promise.error);
        }
        return promise.Take();
    }

    // Hands the coroutine over to a runner.
    std::coroutine_handle<promise_type> Release() { return std::exchange(handle_, {}); }

private:
    friend promise_type;
    explicit Routine(std::coroutine_handle<promise_type> handle) : handle_(handle) {}
    void Reset() {
        if (handle_) {
            handle_.destroy();
            handle_ = {};
        }
    }
    std::coroutine_handle<promise_type> handle_;
};

namespace detail {

template <typename T> Routine<T> RoutinePromise<T>::get_return_object() {
    return Routine<T>(std::coroutine_handle<RoutinePromise<T>>::from_promise(*this));
}

inline Routine<void> RoutinePromise<void>::get_return_object() {
    return Routine<void>(std::coroutine_handle<RoutinePromise<void>>::from_promise(*this));
}

} // namespace detail

// Waits until the first frame whose clock is at least the current time plus the given seconds
// (never less than one frame).
struct WaitSeconds {
    double seconds;

    bool await_ready() const noexcept { return false; }
    template <typename Promise> void await_suspend(std::coroutine_handle<Promise> self) {
        detail::ScheduleWait(self.promise().Root(), self, seconds, false);
    }
    void await_resume() const noexcept {}
};

// Waits until the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    template <typename Promise> void await_suspend(std::coroutine_handle<Promise> self) {
        detail::ScheduleWait(self.promise().Root(), self, 0, true);
    }
    void await_resume() const noexcept {}
};

// Waits until the first later frame in which the condition holds (asked once per frame, in the
// routine step). Used to wait for work that completes outside the routine, such as a network reply.
struct WaitUntil {
    std::function<bool()> condition;

    bool await_ready() const noexcept { return false; }
    template <typename Promise> void await_suspend(std::coroutine_handle<Promise> self) {
        detail::ScheduleCondition(self.promise().Root(), self, std::move(condition));
    }
    void await_resume() const noexcept {}
};

} // namespace bf
