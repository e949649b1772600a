#include "server/account/RequestBudget.h"

#include <algorithm>

namespace bfs {

namespace {
constexpr std::size_t PruneAbove = 10000;
} // namespace

RequestBudget::RequestBudget(Rules rules) : rules_(rules) {}

double RequestBudget::Refilled(const Entry& entry, Clock::time_point now) const {
    const double elapsed = std::chrono::duration<double>(now - entry.refilled).count();
    const double interval = std::chrono::duration<double>(rules_.interval).count();
    return std::min<double>(rules_.burst, entry.left + std::max(0.0, elapsed) / interval);
}

std::optional<std::chrono::seconds> RequestBudget::Take(const std::string& key, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    auto found = entries_.find(key);
    if (found == entries_.end()) {
        if (entries_.size() >= PruneAbove) {
            Prune(now);
        }
        found = entries_.emplace(key, Entry{static_cast<double>(rules_.burst), now}).first;
    }
    Entry& entry = found->second;
    entry.left = Refilled(entry, now);
    entry.refilled = now;
    if (entry.left < 1.0) {
        const auto wait = std::chrono::duration<double>(rules_.interval) * (1.0 - entry.left);
        return std::max(std::chrono::seconds(1), std::chrono::ceil<std::chrono::seconds>(wait));
    }
    entry.left -= 1.0;
    return std::nullopt;
}

void RequestBudget::Prune(Clock::time_point now) {
    std::erase_if(entries_, [&](const auto& item) { return Refilled(item.second, now) >= rules_.burst; });
}

} // namespace bfs
