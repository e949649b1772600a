#pragma once

#include <string>
#include <utility>

namespace bf::test {

// The account service's reply to a sign-in that succeeds (password, token or provider): the
// session, the account, the turn timers and the friends, with no name needed or taken. Text values
// are written into the JSON as they stand, so a test can put escapes in them; `friends` and
// `extraMembers` are JSON ("[]", "\"debug\":1").
struct SignInReply {
    explicit SignInReply(std::string session, std::string username = "Ann")
        : session(std::move(session)), username(std::move(username)) {}

    std::string session;
    std::string username;
    std::string email = "ann@example.com";
    int points = 120;
    int avatar = 2;
    int maxSecondsPerShot = 20;
    int maxSecondsForPlacement = 60;
    int secondsBeforeShootingTimer = 10;
    int secondsBeforePlacementTimer = 30;
    std::string friends = "[]";
    std::string extraMembers; // further members after the usual ones, without a leading comma

    std::string Json() const {
        std::string json =
            R"({"hasError":false,"error":"","session":")" + session + R"(","points":)" +
            std::to_string(points) + R"(,"avatar":)" + std::to_string(avatar) + R"(,"username":")" +
            username + R"(","email":")" + email + R"(","max_seconds_per_shoot":)" +
            std::to_string(maxSecondsPerShot) + R"(,"max_seconds_for_placement":)" +
            std::to_string(maxSecondsForPlacement) + R"(,"seconds_before_shooting_timer_appears":)" +
            std::to_string(secondsBeforeShootingTimer) + R"(,"seconds_before_placement_timer_appears":)" +
            std::to_string(secondsBeforePlacementTimer) + R"(,"friends":)" + friends +
            R"(,"usernameTaken":false,"usernameNeeded":false)";
        if (!extraMembers.empty()) {
            json += "," + extraMembers;
        }
        return json + "}";
    }
};

} // namespace bf::test
