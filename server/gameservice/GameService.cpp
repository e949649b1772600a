/*
 * Turns the program's configuration into a running game server with its bots and, when NATS
 * servers are configured, a cluster node. The constructor builds and connects these parts first
 * and only then starts the thread that runs the event loop. From then on, reloads, draining and
 * stopping reach the server by calls posted to that loop, and the first two wait for the answer.
 * Stop ends the loop after a short pause and joins the thread.
 */
#include "server/gameservice/GameService.h"

#include "server/bots/BotPool.h"
#include "server/cluster/ClusterNode.h"
#include "server/crypto/Tokens.h"
#include "server/gameservice/StorePlayers.h"
#include "server/line/GameServer.h"
#include "server/line/OpenFileLimit.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <thread>

namespace bfs {

namespace {

constexpr auto BotSessionLife = std::chrono::hours(24 * 7);

// Translates the configuration into the server's options. It runs once for the server and, in a
// cluster, once more for the queue rules alone, so both pair players by the same rules.
GameServer::Options GameServerOptions(const ServerContext& context) {
    const auto& config = context.config;
    GameServer::Options options;
    options.bindAddress = config.network.listenAddress;
    options.port = config.network.gamePort;
    options.certificateFile = context.certificates.certificateFile;
    options.privateKeyFile = context.certificates.keyFile;
    options.maxConnections = static_cast<std::size_t>(config.service.maxGameConnections);
    if (const auto proxies = TrustedProxies::Parse(config.network.trustedProxies)) {
        options.trustedProxies = *proxies;
    }
    auto& rules = options.rules;
    rules.match.timers = config.timers;
    rules.points = {.k = static_cast<double>(config.points.eloK),
                    .floor = config.points.minimum,
                    .ceiling = config.points.maximum};
    // Multiplying before the cast keeps fractions of a second: a wait of 1.5 becomes 1500 ms.
    rules.queue.botDelay =
        std::chrono::milliseconds(static_cast<long long>(config.game.botWaitSeconds * 1000));
    rules.reconnectWindow = std::chrono::seconds(config.game.reconnectSeconds);
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of one thread.
    options.threads = config.game.threads > 0
                          ? config.game.threads
                          : static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
    // An instance of a cluster serves its players on one loop thread, whose coordinator the
    // cluster's part talks to; the cluster grows by instances instead.
    if (!config.cluster.natsServers.empty()) {
        options.threads = 1;
    }
    rules.minimumVersion =
        config.accounts.minimumClientVersion.empty() ? "0" : config.accounts.minimumClientVersion;
    if (!config.accounts.clientStoreAddress.empty()) {
        rules.storeUrl = config.accounts.clientStoreAddress;
    }
    rules.seed = std::random_device{}();
    // The callback keeps the bare pointer, so the presence object must outlive the server.
    if (auto* online = context.online) {
        rules.presence = [online](std::int64_t account, bool now) { online->Set(account, now); };
    }
    // The configured maximum goes in and is replaced by what the process's open-file limit leaves
    // for game connections.
    options.maxConnections = OpenFileLimit::GameConnections(OpenFileLimit::Current(), options.maxConnections);
    return options;
}

// The bot accounts with a session each, made at start; the session strings live only in memory.
std::vector<BotClient::Account> ReadyBotAccounts(Store& store, int count, StoreTime now) {
    std::vector<BotClient::Account> accounts;
    if (count <= 0) {
        return accounts;
    }
    const auto bots = store.EnsureBots(count, now);
    if (!bots) {
        throw std::runtime_error(std::string("bot accounts: ") + StoreErrorName(bots.Error()));
    }
    int index = 0;
    for (const auto& bot : *bots) {
        // The store receives only the digest; the plain string goes to the bot, which needs it to
        // sign in.
        auto session = NewRandomToken();
        if (!store.CreateSession({TokenDigest(session), bot.id, now, now + BotSessionLife})) {
            throw std::runtime_error("bot session for " + bot.username);
        }
        // Levels alternate from Hard: three bots give Hard, Easy, Hard.
        accounts.push_back(
            {bot.username, std::move(session), index++ % 2 == 0 ? BotLevel::Hard : BotLevel::Easy});
    }
    return accounts;
}

// A fresh session for the bot account of that user name, or nothing when the store cannot make one.
std::optional<std::string> NewBotSession(Store& store, const std::string& username, StoreTime now) {
    // Failures return nothing here instead of throwing as at start, because renewal happens while
    // the server is running.
    const auto bot = store.FindAccountByUsername(username);
    if (!bot) {
        return std::nullopt;
    }
    auto session = NewRandomToken();
    if (!store.CreateSession({TokenDigest(session), bot->id, now, now + BotSessionLife})) {
        return std::nullopt;
    }
    return session;
}

} // namespace

// Member order matters. The server is built from the loop, the clock and the players, so they
// stand before it; the bots and the cluster node use the server's loop or coordinator, so they
// come after it and are destroyed first.
struct GameService::Running {
    // Everything is connected before the thread starts, so none of this setup runs beside the
    // loop. An exception from the bot accounts leaves the constructor before there is a thread to
    // join.
    explicit Running(const ServerContext& context)
        : log(context.log), players(
                                context.store, [this](std::string_view line) { Log(line); }, context.clock),
          server(loop, GameServerOptions(context), players, clock,
                 [this](std::string_view line) { Log(line); }) {
        BotClient::Options botOptions;
        // Bots reach the server where it listens; an address of every interface has loopback too.
        const auto& listen = context.config.network.listenAddress;
        botOptions.host = listen == "0.0.0.0" || listen == "::" || listen.empty() ? "127.0.0.1" : listen;
        // Asked of the server, not the configuration, because a configured port of 0 lets the
        // system choose.
        botOptions.port = server.Port();
        botOptions.thumbprint = context.certificates.thumbprint;
        botOptions.delayScale = context.config.game.botPace;
        bots = std::make_unique<BotPool>(
            loop, botOptions, ReadyBotAccounts(context.store, context.config.game.bots, context.clock()),
            std::random_device{}(), [this](std::string_view line) { Log(line); });
        // A day before a bot's session would run out it gets a fresh one (the old one expires).
        bots->SetRenewal({[&store = context.store, clock = context.clock](const std::string& username) {
                              // The life is 168 hours, so renewal is set at 144.
                              return NewBotSession(store, username, clock());
                          },
                          context.clock, BotSessionLife - std::chrono::hours(24)});
        server.Coordinator().SetBotSummoner(bots.get());
        if (!context.config.cluster.natsServers.empty()) {
            ClusterNode::Options clusterOptions;
            clusterOptions.natsServers = context.config.cluster.natsServers;
            clusterOptions.leaseStore = context.config.storage.location;
            clusterOptions.queue = GameServerOptions(context).rules.queue;
            cluster = std::make_unique<ClusterNode>(
                std::move(clusterOptions), server.Coordinator(), clock,
                [this](std::function<void()> call) { asio::post(loop, std::move(call)); },
                [this](std::string_view line) { Log(line); });
            server.Coordinator().SetCluster(cluster.get());
        }
        Log("up to " + std::to_string(server.MaxConnections()) + " connections (open-file limit " +
            std::to_string(OpenFileLimit::Current()) + ") on " + std::to_string(server.Threads()) +
            " loop threads");
        thread = std::thread([this] { loop.run(); });
    }

    void Log(std::string_view line) { log.Write("game: ", line); }

    ProgramLog& log;
    asio::io_context loop;
    // Keeps run() from returning while the loop has nothing to do; Stop resets it.
    asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(loop);
    SteadyGameClock clock;
    StorePlayers players;
    GameServer server;
    std::unique_ptr<BotPool> bots;
    // With --nats: this instance's part in the cluster.
    std::unique_ptr<ClusterNode> cluster;
    std::thread thread;
    std::string listenAddress;
};

// Runs a call on the loop's thread and waits for its answer.
template <typename Call> static auto OnLoop(asio::io_context& loop, Call call) {
    // The caller must be on another thread while the loop is running: on the loop's own thread,
    // get() would wait for a task that cannot start. An exception thrown by the call reaches the
    // caller through the future.
    std::packaged_task<decltype(call())()> task(std::move(call));
    auto answer = task.get_future();
    asio::post(loop, [&task] { task(); });
    return answer.get();
}

// Only a reference to the certificate paths is kept for later reloads, so the context's
// certificates must outlive the service.
GameService::GameService(const ServerContext& context)
    : certificates_(context.certificates), running_(std::make_unique<Running>(context)) {
    running_->listenAddress = context.config.network.listenAddress;
}

GameService::~GameService() {
    Stop();
}

std::string GameService::Description() const {
    return "game server on " + running_->listenAddress + ":" + std::to_string(running_->server.Port());
}

int GameService::Port() const {
    return running_->server.Port();
}

std::string GameService::Reload(const ServerConfig& config) {
    auto& server = running_->server;
    const bool certificates = !config.tls.certificateFile.empty();
    // Within what the open-file limit leaves, as at start.
    const auto limit = OpenFileLimit::GameConnections(
        OpenFileLimit::Current(), static_cast<std::size_t>(config.service.maxGameConnections));
    // Capturing by reference works because OnLoop does not return before the call has run.
    const bool reloaded = OnLoop(running_->loop, [&] {
        server.SetMaxConnections(limit);
        // Without a configured certificate file there is nothing to reload, which counts as
        // success; an empty string tells the caller so.
        return !certificates ||
               server.ReloadCertificate(certificates_.certificateFile, certificates_.keyFile);
    });
    return reloaded ? std::string() : "certificate kept: the files cannot be used";
}

void GameService::BeginDrain() {
    OnLoop(running_->loop, [this] { running_->server.Drain(); });
}

bool GameService::Drained() {
    // Players relayed to matches hosted elsewhere count too: their connections are here.
    return OnLoop(running_->loop, [this] {
        return running_->server.MatchesRunning() == 0 && running_->server.Coordinator().SeatsRelayed() == 0;
    });
}

void GameService::Stop() {
    // A repeated call, such as the destructor's after an explicit Stop, finds the thread already
    // joined and returns.
    if (!running_ || !running_->thread.joinable()) {
        return;
    }
    auto& running = *running_;
    asio::post(running.loop, [&running] {
        // The coordinator loses its summoner before the bots stop, so it cannot ask for new ones
        // during the shutdown.
        running.server.Coordinator().SetBotSummoner(nullptr);
        running.bots->StopAll();
        running.server.Stop();
    });
    // Lets the closing connections say goodbye, then ends the loop.
    running.work.reset();
    asio::post(running.loop, [&running] {
        // The handler holds a shared pointer to its own timer, which would otherwise be destroyed,
        // and the wait cancelled, when this call returns.
        auto timer = std::make_shared<asio::steady_timer>(running.loop, std::chrono::milliseconds(200));
        timer->async_wait([&running, timer](const boost::system::error_code&) { running.loop.stop(); });
    });
    // The posted calls refer to running, so it must stay alive until the thread has ended; Finish
    // comes after that, with the loop no longer running.
    running.thread.join();
    running.server.Finish();
}

} // namespace bfs
