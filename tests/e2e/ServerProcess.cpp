#include "e2e/ServerProcess.h"

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <stdexcept>

namespace bf::e2e {

namespace {

// The value of a key in a key = value file; empty when missing.
std::string ValueIn(const std::filesystem::path& file, const std::string& key) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key + " = ", 0) == 0) {
            return line.substr(key.size() + 3);
        }
    }
    return {};
}

// The program's arguments: an empty configuration file, so a configuration of the tester's own
// never reaches the server, the data and client configuration in the folder, then the test's own.
std::vector<std::string> Arguments(const std::filesystem::path& folder,
                                   std::vector<std::string> moreArguments, int gamePort, int accountPort) {
    std::filesystem::create_directories(folder);
    std::filesystem::remove(folder / "client.conf");
    { std::ofstream(folder / "server.conf"); }
    std::vector<std::string> words = {"--config",
                                      (folder / "server.conf").string(),
                                      "--data-dir",
                                      (folder / "data").string(),
                                      "--game-port",
                                      std::to_string(gamePort),
                                      "--account-port",
                                      std::to_string(accountPort),
                                      "--dev-provider",
                                      "--client-config-file",
                                      (folder / "client.conf").string()};
    words.insert(words.end(), moreArguments.begin(), moreArguments.end());
    return words;
}

// Whether a listener could bind the port on loopback now.
bool Bindable(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        return false;
    }
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

} // namespace

std::pair<int, int> ServerProcess::RestartablePorts() {
    // Linux hands out local ports from 32768 up by default; below it only listeners that ask for
    // a port by number take one.
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> pick(20000, 32000);
    for (;;) {
        const int game = pick(random);
        const int account = game + 1;
        if (Bindable(game) && Bindable(account)) {
            return {game, account};
        }
    }
}

ServerProcess::ServerProcess(const std::filesystem::path& dataFolder, std::vector<std::string> moreArguments,
                             int gamePort, int accountPort)
    : folder_(dataFolder), process_(BRINEFLEET_SERVER_PROGRAM,
                                    Arguments(dataFolder, std::move(moreArguments), gamePort, accountPort)) {
    // The program logs this line once the file is written (or that it cannot write it), and the
    // output ends if the program ends before.
    process_.WaitFor("client configuration ", std::chrono::seconds(20));
    if (!std::filesystem::exists(folder_ / "client.conf")) {
        throw std::runtime_error("brinefleet-server did not start:\n" + Output());
    }
    gamePort_ = std::stoi(ValueIn(folder_ / "client.conf", "server.port"));
    const std::string url = ValueIn(folder_ / "client.conf", "account.url");
    accountPort_ = std::stoi(url.substr(url.rfind(':') + 1));
}

void ServerProcess::Kill() {
    process_.Kill();
}

int ServerProcess::Stop() {
    return process_.StopWith(SIGTERM);
}

std::string ServerProcess::Output() const {
    return process_.Output();
}

} // namespace bf::e2e
