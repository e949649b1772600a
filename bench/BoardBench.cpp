// Cost of laying a random fleet (ShuffleShips on the match screen's board, with its four ship
// objects and their art) and of one validation of a full fleet, as every drop of a ship runs it.

#include "app/MatchBoardBuilder.h"
#include "board/GameBoard.h"
#include "common/GameValidator.h"
#include "platform/headless/HeadlessEngine.h"

#include <benchmark/benchmark.h>

namespace bf {
namespace {

void BM_ShuffleShips(benchmark::State& state) {
    HeadlessEngine engine;
    auto& screen = engine.scene.CreateObject("MatchScreen");
    auto built = MatchBoardBuilder::Build(screen);
    engine.Step();
    engine.platform.random.Seed(42);
    for (auto _ : state) {
        built.gameBoard.ShuffleShips();
        benchmark::DoNotOptimize(built.gameBoard.board);
    }
}
BENCHMARK(BM_ShuffleShips);

void BM_ValidateFleet(benchmark::State& state) {
    HeadlessEngine engine;
    auto& screen = engine.scene.CreateObject("MatchScreen");
    auto built = MatchBoardBuilder::Build(screen);
    engine.Step();
    const auto& boats = built.gameBoard.GetBoats();
    bool valid = GameValidator::ValidateBoatPlacement(boats);
    if (!valid) {
        state.SkipWithError("the shuffled fleet was refused");
    }
    for (auto _ : state) {
        valid = GameValidator::ValidateBoatPlacement(boats);
        benchmark::DoNotOptimize(valid);
    }
}
BENCHMARK(BM_ValidateFleet);

} // namespace
} // namespace bf

BENCHMARK_MAIN();
