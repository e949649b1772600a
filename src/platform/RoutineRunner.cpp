/*
 * Keeps the started coroutines of one owner and resumes those whose wait is over. A wait inside a
 * coroutine records in its root the innermost handle and the conditions for waking; Tick tests
 * these and Resume continues from that handle. Finished or stopped entries stay in the list until
 * Compact can destroy them without disturbing a running pass or a coroutine on the call stack.
 */
#include "platform/RoutineRunner.h"

#include "platform/FrameClock.h"
#include "platform/Log.h"

#include <algorithm>

namespace bf {

namespace detail {

void ScheduleWait(RoutineRoot& root, std::coroutine_handle<> leaf, double seconds, bool oneFrame) {
    const auto& clock = root.runner->Clock();
    root.leaf = leaf;
    // Even a wait of 0 seconds started in frame 10 cannot end before frame 11.
    root.resumeFrame = clock.Frame() + 1;
    root.wakeAtMicros = oneFrame ? 0 : clock.NowMicros() + FrameClock::ToMicros(seconds);
    root.condition = nullptr;
}

void ScheduleCondition(RoutineRoot& root, std::coroutine_handle<> leaf, std::function<bool()> condition) {
    // This must come first, as ScheduleWait clears the condition.
    ScheduleWait(root, leaf, 0, true);
    root.condition = std::move(condition);
}

} // namespace detail

RoutineRunner::RoutineRunner(const FrameClock& clock, Log& log, std::function<std::string()> describeOwner)
    : clock_(clock), log_(log), describeOwner_(std::move(describeOwner)) {}

RoutineRunner::~RoutineRunner() {
    for (auto& entry : entries_) {
        // Routines being awaited are held in the frames of those awaiting them, so destroying the
        // outermost ends the whole chain.
        entry->top.destroy();
    }
}

void RoutineRunner::Start(Routine<> routine) {
    auto handle = routine.Release();
    auto entry = std::make_unique<Entry>();
    entry->root.runner = this;
    entry->root.leaf = handle;
    entry->top = handle;
    // The root must be known before the first resume, because a wait asks the promise for it and
    // throws without one.
    handle.promise().root = &entry->root;
    // The entry lives on the heap, so this reference holds even if the routine starts others and
    // the vector grows.
    Entry& started = *entry;
    entries_.push_back(std::move(entry));
    Resume(started);
    if (ticking_ == 0) {
        Compact();
    }
}

void RoutineRunner::Tick() {
    ++ticking_;
    const auto frame = clock_.Frame();
    const auto now = clock_.NowMicros();
    // Routines started during this pass already ran up to their first wait.
    const std::size_t count = entries_.size();
    // Indexes stay valid as the list grows, and Compact is held back while ticking_ is above 0.
    for (std::size_t i = 0; i < count; ++i) {
        Entry& entry = *entries_[i];
        if (entry.stopped || entry.root.finished) {
            continue;
        }
        if (frame < entry.root.resumeFrame || now < entry.root.wakeAtMicros) {
            continue;
        }
        if (entry.root.condition) {
            if (!entry.root.condition()) {
                continue;
            }
            entry.root.condition = nullptr;
        }
        Resume(entry);
    }
    --ticking_;
    if (ticking_ == 0) {
        Compact();
    }
}

void RoutineRunner::Resume(Entry& entry) {
    // The count keeps Compact from destroying the coroutine if it stops its own runner or starts
    // another routine.
    ++entry.running;
    entry.root.leaf.resume();
    --entry.running;
    if (entry.root.finished) {
        Report(entry);
    }
}

void RoutineRunner::Report(Entry& entry) {
    if (!entry.root.error) {
        return;
    }
    try {
        // Rethrowing is how the stored exception's type and message are reached; the error goes to
        // the log and does not reach the caller of Tick or Start.
        std::rethrow_exception(entry.root.error);
    } catch (const std::exception& error) {
        log_.Write("Routine of " + describeOwner_() + " ended by an error: " + error.what());
    } catch (...) {
        log_.Write("Routine of " + describeOwner_() + " ended by an unknown error");
    }
    entry.root.error = nullptr;
}

void RoutineRunner::StopAll() {
    for (auto& entry : entries_) {
        // Marking is enough for Count and Tick to ignore the routine at once, even when its
        // destruction has to wait.
        entry->stopped = true;
    }
    if (ticking_ == 0) {
        Compact();
    }
}

int RoutineRunner::Count() const {
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [](const auto& entry) {
        return !entry->stopped && !entry->root.finished;
    }));
}

void RoutineRunner::Compact() {
    std::erase_if(entries_, [](const std::unique_ptr<Entry>& entry) {
        // A routine on the call stack is destroyed once it has returned to its caller.
        if (entry->running > 0 || !(entry->stopped || entry->root.finished)) {
            return false;
        }
        entry->top.destroy();
        return true;
    });
}

} // namespace bf
