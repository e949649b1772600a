/*
 * Gives a local player an account to play with and no sign-in: finds or creates one fixed account,
 * brings its avatar in line with the configuration, stores a new session and writes the session
 * string, account data and match timers to a file. The store is handed only the token's digest, so
 * the file is where the client gets the string itself. The database steps come first, so a file
 * that appears names a session the store already holds.
 */
#include "server/program/GuestSession.h"

#include "server/crypto/Tokens.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace bfs {

namespace {

// 720 hours, or thirty days, counted from the run of Write that makes the session.
constexpr auto SessionLife = std::chrono::hours(24 * 30);

// Only NotFound leads to a new account. Any other error goes back to the caller, so a failing
// store is not answered with an insert, and an account already there keeps its points.
StoreResult<Account> GuestAccount(Store& store, StoreTime now) {
    auto found = store.FindAccountByUsername(GuestSession::Username);
    if (found || found.Error() != StoreError::NotFound) {
        return found;
    }
    NewAccount guest;
    guest.email = GuestSession::Email;
    guest.username = GuestSession::Username;
    guest.activated = true;
    return store.CreateAccount(guest, now);
}

bool WritePrivateFile(const std::string& path, const std::string& text) {
    // The temporary file sits beside the target, so the rename stays within one folder; the
    // process id keeps two servers from sharing it.
    const std::string temporary = path + ".tmp" + std::to_string(getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // The order matters: close runs even after a short write, and the rename is reached only when
    // both succeeded, so a failure leaves an earlier file at path as it was.
    if (::close(fd) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

std::string GuestSession::Write(Store& store, const ServerConfig& config, const std::string& path) {
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    auto account = GuestAccount(store, now);
    if (!account) {
        return std::string("the guest account: ") + StoreErrorName(account.Error());
    }
    // The avatar the player chose before the server started is the one the opponent sees.
    if (config.accounts.guestAvatar >= 0 && config.accounts.guestAvatar != account->avatar) {
        // A negative setting keeps the stored avatar, and an equal one needs no update.
        if (!store.SetAvatar(account->id, config.accounts.guestAvatar)) {
            return "the guest's avatar";
        }
        // The lines below are built from this copy, so it has to follow the store.
        account->avatar = config.accounts.guestAvatar;
    }
    const std::string session = NewRandomToken();
    if (!store.CreateSession({TokenDigest(session), account->id, now, now + SessionLife})) {
        return "the guest's session";
    }
    const auto& timers = config.timers;
    std::string text;
    text += "email = " + account->email + "\n";
    text += "session = " + session + "\n";
    text += "username = " + account->username + "\n";
    text += "points = " + std::to_string(account->points) + "\n";
    text += "avatar = " + std::to_string(account->avatar) + "\n";
    text += "max_seconds_per_shoot = " + std::to_string(timers.maxSecondsPerShoot) + "\n";
    text += "max_seconds_for_placement = " + std::to_string(timers.maxSecondsForPlacement) + "\n";
    text += "seconds_before_shooting_timer_appears = " +
            std::to_string(timers.secondsBeforeShootingTimerAppears) + "\n";
    text += "seconds_before_placement_timer_appears = " +
            std::to_string(timers.secondsBeforePlacementTimerAppears) + "\n";
    if (!WritePrivateFile(path, text)) {
        return "cannot write " + path;
    }
    return {};
}

} // namespace bfs
