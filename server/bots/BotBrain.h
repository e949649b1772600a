#pragma once

#include <array>
#include <random>
#include <utility>
#include <vector>

namespace bfs {

// How a computer opponent shoots. Both levels fire at a cell next to an unresolved hit first; the
// harder one follows the line that two hits make and hunts on a parity pattern of the shortest
// ship still afloat, the easier one tries neighbours in random order and hunts anywhere.
enum class BotLevel { Easy, Hard };

// The shooting mind of one bot for one match: it picks the next cell and learns each result.
class BotBrain {
public:
    BotBrain(BotLevel level, std::uint32_t seed);

    // The next cell to shoot, never one shot before.
    std::pair<int, int> NextShot();

    // The result of a shot at (x, y); a sinking names the sunk ship (size, anchor, direction).
    void Learn(int x, int y, bool hit, bool sunk, int size, int shipX, int shipY, bool horizontal);

private:
    enum class Cell { Unknown, Miss, Hit, Sunk };

    Cell& At(int x, int y) { return cells_[static_cast<std::size_t>(x + 10 * y)]; }
    bool Open(int x, int y) const;
    std::vector<std::pair<int, int>> TargetCandidates() const;
    std::pair<int, int> Hunt();

    BotLevel level_;
    std::mt19937 random_;
    std::array<Cell, 100> cells_{};
    std::array<bool, 6> afloat_{false, false, true, true, true, true};
};

} // namespace bfs
