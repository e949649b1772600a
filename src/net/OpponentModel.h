#pragma once

#include <string>

namespace bf {

// The opponent of the match last found: a plain record, fixed when made.
struct OpponentModel {
    OpponentModel(std::string username, int avatar, int points)
        : Username(std::move(username)), Avatar(avatar), Points(points) {}

    std::string Username;
    int Avatar = 0;
    int Points = 0;
};

} // namespace bf
