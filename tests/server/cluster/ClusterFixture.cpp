#include "server/cluster/ClusterFixture.h"

#include "common/Boat.h"
#include "net/MultiplayerGameManager.h"
#include "server/crypto/Tokens.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace bfs::test {

namespace {

using namespace std::chrono_literals;

std::vector<std::shared_ptr<bf::Boat>> Fleet() {
    return {std::make_shared<bf::Boat>(0, 0, 2, true), std::make_shared<bf::Boat>(0, 2, 3, true),
            std::make_shared<bf::Boat>(0, 4, 4, true), std::make_shared<bf::Boat>(0, 6, 5, true)};
}

// The cells of Fleet(), ship by ship.
const std::vector<std::pair<int, int>>& FleetCells() {
    static const auto cells = [] {
        std::vector<std::pair<int, int>> all;
        for (const auto& [y, size] : std::vector<std::pair<int, int>>{{0, 2}, {2, 3}, {4, 4}, {6, 5}}) {
            for (int x = 0; x < size; ++x) {
                all.emplace_back(x, y);
            }
        }
        return all;
    }();
    return cells;
}

// A loopback port nobody listens on now.
int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

} // namespace

void Pilot::Search() {
    searchedAt_ = seat->Events().size();
    shots_ = 0;
    placed_ = false;
    awaiting_ = false;
    seat->Search();
}

std::string Pilot::Result() const {
    const auto& events = seat->Events();
    for (std::size_t i = searchedAt_; i < events.size(); ++i) {
        if (events[i].starts_with("result")) {
            return events[i];
        }
    }
    return {};
}

bool Pilot::Has(std::string_view prefix) const {
    const auto& events = seat->Events();
    return std::any_of(events.begin() + static_cast<std::ptrdiff_t>(searchedAt_), events.end(),
                       [prefix](const std::string& event) { return event.starts_with(prefix); });
}

bool Pilot::MyTurn() const {
    bool mine = false;
    const auto& events = seat->Events();
    for (std::size_t i = searchedAt_; i < events.size(); ++i) {
        if (events[i].starts_with("starts") || events[i].starts_with("shot") ||
            events[i].starts_with("resumed")) {
            mine = events[i] == "starts mine" || events[i].starts_with("shot theirs") ||
                   events[i].starts_with("resumed mine");
        }
    }
    return mine;
}

std::string Pilot::Events() const {
    std::string all = name + ":";
    for (const auto& event : seat->Events()) {
        all += " [" + event + "]";
    }
    return all;
}

void Pilot::Step() {
    seat->engine.Step();
    const auto& events = seat->Events();
    bool found = false;
    int myResults = 0;
    for (std::size_t i = searchedAt_; i < events.size(); ++i) {
        found = found || events[i].starts_with("found");
        myResults += events[i].starts_with("shot mine") ? 1 : 0;
        if (events[i].starts_with("resumed")) {
            // The shots the server holds replace those counted so far.
            myResults = std::stoi(events[i].substr(events[i].rfind(' ') + 1));
            if (i >= resumeApplied_) {
                resumeApplied_ = i + 1;
                shots_ = myResults;
                awaiting_ = false;
            }
        }
    }
    if (awaiting_ && myResults == shots_) {
        awaiting_ = false;
    }
    if (!autopilot || !Result().empty()) {
        return;
    }
    if (found && !placed_) {
        seat->manager->PlaceShips(Fleet());
        placed_ = true;
    }
    if (MyTurn() && !awaiting_ && shots_ < static_cast<int>(FleetCells().size()) && Shooting() &&
        std::chrono::steady_clock::now() - lastShot_ >= pace) {
        lastShot_ = std::chrono::steady_clock::now();
        const auto [x, y] = FleetCells()[static_cast<std::size_t>(shots_++)];
        seat->manager->Shoot(x, y);
        awaiting_ = true;
    }
}

void ClusterFixture::SetUp() {
    std::string whyNot;
    auto* postgres = PostgresCluster::Shared(whyNot);
    if (postgres == nullptr) {
        GTEST_SKIP() << whyNot;
    }
    storeString_ = postgres->ConnectionString(postgres->CreateDatabase());
    auto store = OpenStore({storeString_, data_.Path().string(), false, 2});
    ASSERT_TRUE(store) << store.Detail();
    store_ = std::move(*store);
}

void ClusterFixture::TearDown() {
    // A sanitizer's report in an instance (a race, a bad access) fails the test that ran it.
    for (const auto& instance : instances_) {
        if (instance) {
            const auto output = instance->Output();
            const auto report = output.find("Sanitizer");
            EXPECT_EQ(report, std::string::npos)
                << output.substr(report == std::string::npos ? 0 : report, 4000);
        }
    }
    instances_.clear();
    nats_.clear();
}

void ClusterFixture::StartNats(int nodes) {
    natsPorts_.clear();
    natsRoutePorts_.clear();
    natsUrls_.clear();
    for (int i = 0; i < nodes; ++i) {
        natsPorts_.push_back(FreePort());
        natsRoutePorts_.push_back(FreePort());
        natsUrls_ += (i ? "," : "") + std::string("nats://127.0.0.1:") + std::to_string(natsPorts_.back());
    }
    nats_.resize(static_cast<std::size_t>(nodes));
    for (int i = 0; i < nodes; ++i) {
        StartNatsNode(i);
    }
}

void ClusterFixture::StartNatsNode(int node) {
    const auto n = static_cast<std::size_t>(node);
    std::vector<std::string> arguments = {"-a", "127.0.0.1", "-p", std::to_string(natsPorts_[n])};
    if (natsPorts_.size() > 1) {
        std::string routes;
        for (std::size_t i = 0; i < natsPorts_.size(); ++i) {
            if (i != n) {
                routes += (routes.empty() ? "" : ",") + std::string("nats-route://127.0.0.1:") +
                          std::to_string(natsRoutePorts_[i]);
            }
        }
        arguments.insert(arguments.end(),
                         {"--name", "node" + std::to_string(node), "--cluster_name", "bf", "--cluster",
                          "nats://127.0.0.1:" + std::to_string(natsRoutePorts_[n]), "--routes", routes});
    }
    nats_[n].reset();
    nats_[n] = std::make_unique<ChildProcess>("nats-server", arguments, ChildProcess::Environment{});
    ASSERT_FALSE(nats_[n]->WaitFor("Server is ready").empty()) << nats_[n]->Output();
}

void ClusterFixture::KillNatsNode(int node) {
    nats_[static_cast<std::size_t>(node)]->Kill();
}

void ClusterFixture::StartInstance(std::size_t index, const std::vector<std::string>& extra) {
    if (instances_.size() <= index) {
        instances_.resize(index + 1);
        gamePorts_.resize(index + 1);
    }
    std::vector<std::string> arguments = {"--data-dir",
                                          data_.Path().string(),
                                          "--store",
                                          storeString_,
                                          "--nats",
                                          natsUrls_,
                                          "--account-port",
                                          "0",
                                          "--game-port",
                                          "0",
                                          "--bot-pace",
                                          "0",
                                          "--reconnect-seconds",
                                          reconnectSeconds_,
                                          "--log-level",
                                          "debug"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    instances_[index].reset();
    instances_[index] = std::make_unique<ServerProcess>(BRINEFLEET_SERVER_PROGRAM, arguments);
    const auto port = instances_[index]->WaitFor("game server on [0-9.]+:([0-9]+)", 20s);
    ASSERT_FALSE(port.empty()) << instances_[index]->Output();
    ASSERT_FALSE(instances_[index]->WaitFor("ready", 20s).empty()) << instances_[index]->Output();
    gamePorts_[index] = std::stoi(port);
    if (thumbprint_.empty()) {
        std::ifstream in(data_.Path() / "tls" / "server.sha1");
        std::getline(in, thumbprint_);
    }
}

void ClusterFixture::KillInstance(std::size_t index) {
    instances_[index]->Kill();
}

int ClusterFixture::InstanceLogging(const std::string& text) const {
    for (std::size_t i = 0; i < instances_.size(); ++i) {
        if (instances_[i] && instances_[i]->Output().find(text) != std::string::npos) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::unique_ptr<Pilot> ClusterFixture::NewPilot(const std::string& name, std::size_t index) {
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    const auto username = name + std::to_string(++accounts_);
    const auto email = username + "@example.test";
    const auto account = store_->CreateAccount({email, username, "", 0, true, {}}, now);
    EXPECT_TRUE(account) << account.Detail();
    const auto session = NewRandomToken();
    EXPECT_TRUE(store_->CreateSession({TokenDigest(session), account->id, now, now + 1h}));
    return std::make_unique<Pilot>(
        username, account->id,
        std::make_unique<HeadlessSeat>(gamePorts_[index], thumbprint_, email, session));
}

bool ClusterFixture::StepAll(const std::vector<Pilot*>& pilots, const std::function<bool()>& condition,
                             double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        for (auto* pilot : pilots) {
            pilot->Step();
        }
    }
    return true;
}

int ClusterFixture::StoredPoints(const Pilot& pilot) {
    return store_->FindAccount(pilot.account)->points;
}

std::size_t ClusterFixture::StoredMatches(const Pilot& pilot) {
    return store_->RecentMatches(pilot.account, 100)->size();
}

std::string ClusterFixture::Logs() const {
    std::string all;
    for (std::size_t i = 0; i < instances_.size(); ++i) {
        if (instances_[i]) {
            auto output = instances_[i]->Output();
            if (output.size() > 6000) {
                output = output.substr(output.size() - 6000);
            }
            all += "--- instance " + std::to_string(i) + "\n" + output;
        }
    }
    return all;
}

} // namespace bfs::test
