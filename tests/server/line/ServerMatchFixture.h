#pragma once

#include "server/matchsupport/HeadlessSeat.h"
#include "server/matchsupport/RunningGameServer.h"
#include "support/MatchScreenFixture.h"

#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace bfs::test {

using namespace std::chrono_literals;

// Ann plays in the client's whole match screen (the headless scene); Bo, her opponent, is the
// client's session manager in a scene of its own. Both are signed in to the store and play through
// the real game server over loopback TLS.
class ServerMatchFixture : public bf::test::MatchScreenFixture {
protected:
    explicit ServerMatchFixture(std::uint32_t seed = 0)
        : game([seed](GameServer::Options& options) { options.rules.seed = seed; }) {
        TestAccounts::AddTo(game.store);
        engine.platform.configuration.Set(bf::Configuration::ServerPort, std::to_string(game.Port()));
    }

    // The server's log helps to read a failure.
    void TearDown() override {
        if (HasFailure()) {
            for (const auto& line : game.LogLines()) {
                std::cerr << "server: " << line << "\n";
            }
        }
    }

    std::unique_ptr<HeadlessSeat> NewSeat(const std::string& email, const std::string& session) {
        return std::make_unique<HeadlessSeat>(game.Port(), game.Thumbprint(), email, session);
    }

    // Ann searches through the lobby, then Bo; both learn of each other and Ann's match screen
    // opens as the "match found" screen would open it.
    void FindMatch() {
        lobby->onRandomOpponentClicked();
        // The lobby connects in the background (and may hold a signed-in connection of its own
        // already): Ann is queued first once her search's FIND_MATCH has arrived.
        ASSERT_TRUE(StepUntil([&] {
            std::size_t queued = 0;
            game.Server().OnEveryLoop([&](GameCoordinator& coordinator) { queued = coordinator.Queued(); });
            return queued == 1;
        }));
        bo = NewSeat(TestAccounts::BoEmail, TestAccounts::BoSession);
        bo->Search();
        // 144 points apart: the window has to widen for a second first.
        ASSERT_TRUE(bf::test::StepUntil(
            bo->engine, [&] { return game.Logged("signed in as account 2"); }, 5));
        game.OnLoop([](GameServer&) {}); // Bo's FIND_MATCH, in the same read as his AUTH, is queued
        game.Advance(1s);
        ASSERT_EQ(bo->WaitFor("found"), "found Ann 2 1090");
        ASSERT_TRUE(StepUntil([&] { return manager->Opponent.has_value(); }));
        EXPECT_EQ(manager->Opponent->Username, "Bo Régis");
        lobby->SearchGameModal->SetActive(false);
        bf::NavigationMain::NavigateTo(match->section, *lobbySection, false, "");
        engine.Step();
    }

    // Both fleets fixed and the first shot's turn known.
    void PlaceBoth() {
        Tap(match->readyButton.Object());
        ASSERT_TRUE(StepUntil([&] { return !match->readyButton.Object().ActiveSelf(); }));
        bo->manager->PlaceShips(BoFleet());
        boPlaced = bo->WaitFor("placed");
        ASSERT_FALSE(boPlaced.empty());
        ASSERT_FALSE(bo->WaitFor("starts").empty());
        ASSERT_TRUE(StepUntil([&] { return match->board.shootingGrid.ActiveInHierarchy(); }));
    }

    // The fleet Bo sends: two ships of size 2, which the server replaces.
    static std::vector<std::shared_ptr<bf::Boat>> BoFleet() {
        return {std::make_shared<bf::Boat>(0, 0, 2, true), std::make_shared<bf::Boat>(0, 2, 2, true),
                std::make_shared<bf::Boat>(0, 4, 4, true), std::make_shared<bf::Boat>(0, 6, 5, true)};
    }

    // The cells of Bo's fleet as the server fixed it, from his "placed" event.
    std::vector<std::pair<int, int>> BoCells() const { return HeadlessSeat::FleetCells(boPlaced); }

    bool AnnsTurn() { return match->board.shootingGrid.ActiveInHierarchy() && !Blocked(); }

    RunningGameServer game;
    std::unique_ptr<HeadlessSeat> bo;
    std::string boPlaced;
};

} // namespace bfs::test
