/*
 * Chooses shots on a 10 by 10 board from what earlier results taught. NextShot first asks
 * TargetCandidates for open cells at the ends of unresolved hits and falls back to Hunt when there
 * are none. Learn writes the two things both read: the cells and the sizes still afloat. NextShot
 * marks nothing itself, so each result has to reach Learn before the next call, or the same cell
 * can come up again.
 */
#include "server/bots/BotBrain.h"

#include <algorithm>

namespace bfs {

namespace {
constexpr std::pair<int, int> Steps[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
} // namespace

BotBrain::BotBrain(BotLevel level, std::uint32_t seed) : level_(level), random_(seed) {}

// The bounds are tested before the index is formed, so callers may pass a cell just off the board,
// as TargetCandidates does when a run ends at the edge.
bool BotBrain::Open(int x, int y) const {
    return x >= 0 && x < 10 && y >= 0 && y < 10 &&
           cells_[static_cast<std::size_t>(x + 10 * y)] == Cell::Unknown;
}

std::vector<std::pair<int, int>> BotBrain::TargetCandidates() const {
    std::vector<std::pair<int, int>> lineEnds;
    std::vector<std::pair<int, int>> neighbours;
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            if (cells_[static_cast<std::size_t>(x + 10 * y)] != Cell::Hit) {
                continue;
            }
            // With hits at (3,4) and (4,4), stepping right from (4,4) puts (5,4) in lineEnds,
            // since (3,4) lies behind it. The same step from (3,4) walks over (4,4) and puts (5,4)
            // in neighbours too.
            for (const auto& [dx, dy] : Steps) {
                // Two hits in a row: the open cell past the end of the run continues the line.
                const bool behindIsHit =
                    x - dx >= 0 && x - dx < 10 && y - dy >= 0 && y - dy < 10 &&
                    cells_[static_cast<std::size_t>((x - dx) + 10 * (y - dy))] == Cell::Hit;
                int ex = x + dx;
                int ey = y + dy;
                while (ex >= 0 && ex < 10 && ey >= 0 && ey < 10 &&
                       cells_[static_cast<std::size_t>(ex + 10 * ey)] == Cell::Hit) {
                    ex += dx;
                    ey += dy;
                }
                if (Open(ex, ey)) {
                    (behindIsHit ? lineEnds : neighbours).emplace_back(ex, ey);
                }
            }
        }
    }
    if (level_ == BotLevel::Hard && !lineEnds.empty()) {
        return lineEnds;
    }
    // Duplicates are kept, so a cell reached from several hits is drawn more often.
    neighbours.insert(neighbours.end(), lineEnds.begin(), lineEnds.end());
    return neighbours;
}

std::pair<int, int> BotBrain::Hunt() {
    std::vector<std::pair<int, int>> open;
    std::vector<std::pair<int, int>> pattern;
    // With size 2 sunk, shortest is 3, and any straight run of three cells holds one where (x + y)
    // % 3 is 0.
    int shortest = 5;
    for (int size = 2; size <= 5; ++size) {
        if (afloat_[static_cast<std::size_t>(size)]) {
            shortest = std::min(shortest, size);
        }
    }
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            if (Open(x, y)) {
                open.emplace_back(x, y);
                if ((x + y) % shortest == 0) {
                    pattern.emplace_back(x, y);
                }
            }
        }
    }
    // At least one cell must still be open, because size() - 1 wraps around on an empty pool.
    const auto& pool = level_ == BotLevel::Hard && !pattern.empty() ? pattern : open;
    return pool[std::uniform_int_distribution<std::size_t>(0, pool.size() - 1)(random_)];
}

std::pair<int, int> BotBrain::NextShot() {
    const auto targets = TargetCandidates();
    if (!targets.empty()) {
        return targets[std::uniform_int_distribution<std::size_t>(0, targets.size() - 1)(random_)];
    }
    return Hunt();
}

void BotBrain::Learn(int x, int y, bool hit, bool sunk, int size, int shipX, int shipY, bool horizontal) {
    if (x < 0 || x > 9 || y < 0 || y > 9) {
        return;
    }
    // The shot cell is marked first, so that a sinking can then overwrite it along with the rest
    // of the ship; cells left as Hit would keep drawing shots.
    At(x, y) = hit ? Cell::Hit : Cell::Miss;
    if (sunk && size >= 2 && size <= 5) {
        afloat_[static_cast<std::size_t>(size)] = false;
        for (int i = 0; i < size; ++i) {
            const int cx = horizontal ? shipX + i : shipX;
            const int cy = horizontal ? shipY : shipY + i;
            if (cx >= 0 && cx < 10 && cy >= 0 && cy < 10) {
                At(cx, cy) = Cell::Sunk;
            }
        }
    }
}

} // namespace bfs
