/*
 * Passes each take to the ledger under the kind, a space and the key, so budgets of different
 * kinds can share one ledger without sharing their counts.
 */
#include "server/account/RequestBudget.h"

#include "server/account/MemoryAttemptLedger.h"

namespace bfs {

RequestBudget::RequestBudget(Rules rules, std::shared_ptr<AttemptLedger> ledger, std::string kind)
    : rules_(rules), ledger_(ledger ? std::move(ledger) : std::make_shared<MemoryAttemptLedger>()),
      kind_(kind.empty() ? std::string() : kind + " ") {}

std::optional<std::chrono::seconds> RequestBudget::Take(const std::string& key, Clock::time_point now) {
    return ledger_->Take(kind_ + key, rules_.burst, rules_.interval, now);
}

} // namespace bfs
