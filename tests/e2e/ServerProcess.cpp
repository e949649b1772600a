#include "e2e/ServerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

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

} // namespace

ServerProcess::ServerProcess(const std::filesystem::path& dataFolder, std::vector<std::string> moreArguments,
                             int gamePort, int accountPort)
    : folder_(dataFolder) {
    std::filesystem::create_directories(folder_);
    std::filesystem::remove(folder_ / "client.conf");
    // An empty configuration file, so a configuration of the tester's own never reaches the server.
    { std::ofstream(folder_ / "server.conf"); }
    std::vector<std::string> words = {BRINEFLEET_SERVER_PROGRAM,
                                      "--config",
                                      (folder_ / "server.conf").string(),
                                      "--data-dir",
                                      (folder_ / "data").string(),
                                      "--game-port",
                                      std::to_string(gamePort),
                                      "--account-port",
                                      std::to_string(accountPort),
                                      "--dev-provider",
                                      "--client-config-file",
                                      (folder_ / "client.conf").string()};
    words.insert(words.end(), moreArguments.begin(), moreArguments.end());
    std::vector<char*> argv;
    for (auto& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const int output =
        ::open((folder_ / "server.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    pid_ = ::fork();
    if (pid_ == 0) {
        // A test program killed by a time limit takes its server with it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::dup2(output, STDOUT_FILENO);
        ::dup2(output, STDERR_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(output);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(folder_ / "client.conf")) {
        if (std::chrono::steady_clock::now() > deadline || ::waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("brinefleet-server did not start:\n" + Output());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    gamePort_ = std::stoi(ValueIn(folder_ / "client.conf", "server.port"));
    const std::string url = ValueIn(folder_ / "client.conf", "account.url");
    accountPort_ = std::stoi(url.substr(url.rfind(':') + 1));
}

ServerProcess::~ServerProcess() {
    Kill();
}

void ServerProcess::Kill() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

int ServerProcess::Stop() {
    if (pid_ <= 0) {
        return -1;
    }
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ServerProcess::Output() const {
    std::ifstream in(folder_ / "server.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace bf::e2e
