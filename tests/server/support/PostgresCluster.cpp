/*
 * Builds a throwaway PostgreSQL cluster in a folder of its own: initdb creates the data folder,
 * pg_ctl starts the server, and the destructor stops it. RunTool carries out these steps, gives up
 * root where it is held, and throws with the logs' text when a tool fails. The SQL helpers connect
 * afresh through the socket in that folder, so they need the server the constructor leaves
 * running. One cluster can also be shared by the whole test program.
 */
#include "server/support/PostgresCluster.h"

#include <pqxx/pqxx>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <stdexcept>

namespace bfs {

namespace {

// initdb and the server refuse to run as root; "nobody" is on every Debian system.
constexpr uid_t UnprivilegedUser = 65534;
constexpr gid_t UnprivilegedGroup = 65534;

// A file that does not exist gives empty text, so RunTool can add server.log to an error before
// the server has written one.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

std::optional<std::filesystem::path> PostgresCluster::FindBinaries() {
    // A set variable decides alone: without initdb in its folder the answer is empty, and the
    // system folder is not searched.
    if (const char* configured = std::getenv("BRINEFLEET_POSTGRES_BIN")) {
        if (std::filesystem::exists(std::filesystem::path(configured) / "initdb")) {
            return std::filesystem::path(configured);
        }
        return std::nullopt;
    }
    std::vector<std::filesystem::path> found;
    std::error_code error;
    // With the error code, a missing folder gives an empty loop instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", error)) {
        if (std::filesystem::exists(entry.path() / "bin" / "initdb") &&
            std::filesystem::exists(entry.path() / "bin" / "pg_ctl")) {
            found.push_back(entry.path() / "bin");
        }
    }
    if (found.empty()) {
        return std::nullopt;
    }
    // The newest major version: compare the folder names as numbers.
    return *std::max_element(found.begin(), found.end(), [](const auto& a, const auto& b) {
        // For /usr/lib/postgresql/16/bin this compares 16; as text, 9 would rank above 16.
        return std::stoi(a.parent_path().filename().string()) <
               std::stoi(b.parent_path().filename().string());
    });
}

PostgresCluster::PostgresCluster(const std::filesystem::path& binaries, Durability durability)
    : binaries_(binaries) {
    std::random_device random;
    // The remainder is 0 to 39999, so the port lies in 20000 to 59999. It is part of the socket
    // file's name, so ConnectionString must give the same number.
    port_ = 20000 + static_cast<int>(random() % 40000);
    // Under root, RunTool switches to this user before it runs a tool, so the folder must change
    // hands before initdb writes there.
    if (geteuid() == 0 && chown(folder_.Path().c_str(), UnprivilegedUser, UnprivilegedGroup) != 0) {
        throw std::runtime_error("cannot hand " + folder_.Path().string() + " to nobody");
    }
    const std::string data = DataFolder().string();
    const bool durable = durability == Durability::AsProduction;
    std::vector<std::string> initdb{"-D",         data, "-A",   "trust",      "-U",
                                    "brinefleet", "-E", "UTF8", "--locale=C", "--no-sync"};
    if (!durable) {
        initdb.push_back("--wal-segsize=1");
    }
    RunTool("initdb", initdb);
    // Only the socket in our own folder listens (no TCP at all), so the port number cannot clash;
    // durability settings are off for tests because the cluster dies with the test.
    std::string serverOptions =
        "-k " + folder_.Path().string() + " -p " + std::to_string(port_) + " -c listen_addresses=''";
    if (!durable) {
        serverOptions += " -c fsync=off -c synchronous_commit=off -c full_page_writes=off";
    }
    // With -w pg_ctl waits until the server accepts connections, so callers can connect as soon as
    // the constructor returns.
    RunTool("pg_ctl",
            {"-D", data, "-l", (folder_.Path() / "server.log").string(), "-w", "-o", serverOptions, "start"});
    started_ = true;
}

PostgresCluster::~PostgresCluster() {
    if (started_) {
        try {
            RunTool("pg_ctl", {"-D", DataFolder().string(), "-m", "immediate", "-w", "stop"});
        } catch (const std::exception&) {
            // The folder goes anyway; a server left running finds its files gone and stops.
        }
    }
}

void PostgresCluster::RunTool(const std::string& tool, const std::vector<std::string>& arguments) {
    const std::string program = (binaries_ / tool).string();
    const std::string logPath = (folder_.Path() / "tools.log").string();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    const bool dropRoot = geteuid() == 0;

    const pid_t child = fork();
    if (child < 0) {
        throw std::runtime_error("cannot start " + tool);
    }
    if (child == 0) {
        // Only async-signal-safe calls between fork and exec.
        const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (log >= 0) {
            dup2(log, STDOUT_FILENO);
            dup2(log, STDERR_FILENO);
        }
        if (chdir(folder_.Path().c_str()) != 0) {
            _exit(126);
        }
        // The group goes first: after setuid the process may no longer change it.
        if (dropRoot && (setgid(UnprivilegedGroup) != 0 || setuid(UnprivilegedUser) != 0)) {
            _exit(126);
        }
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(tool + " failed:\n" + ReadFile(logPath) +
                                 ReadFile(folder_.Path() / "server.log"));
    }
}

// libpq takes a host that starts with a slash as a socket folder. No password is needed, as initdb
// was run with trust.
std::string PostgresCluster::ConnectionString(const std::string& database) const {
    return "host=" + folder_.Path().string() + " port=" + std::to_string(port_) +
           " user=brinefleet dbname=" + database;
}

void PostgresCluster::Execute(const std::string& sql) {
    pqxx::connection connection(ConnectionString());
    // PostgreSQL refuses CREATE DATABASE inside a transaction block, so the statement runs without
    // one.
    pqxx::nontransaction statement(connection);
    statement.exec(sql);
}

std::string PostgresCluster::CreateDatabase() {
    const std::string name = "test_" + std::to_string(++databases_);
    Execute("CREATE DATABASE " + name);
    return name;
}

void PostgresCluster::Checkpoint() {
    Execute("CHECKPOINT");
}

// A database's folder under base is named by its oid. exec_params1 throws unless exactly one row
// comes back, so an unknown name ends in an exception. pg_wal serves the whole cluster and so also
// holds other databases' changes.
std::vector<std::filesystem::path> PostgresCluster::DatabaseFolders(const std::string& database) {
    pqxx::connection connection(ConnectionString());
    pqxx::nontransaction query(connection);
    const auto oid =
        query.exec_params1("SELECT oid FROM pg_database WHERE datname = $1", database)[0].as<std::string>();
    return {DataFolder() / "base" / oid, DataFolder() / "pg_wal"};
}

PostgresCluster* PostgresCluster::Shared(std::string& whyNot) {
    static std::once_flag once;
    static std::unique_ptr<PostgresCluster> cluster;
    static std::string reason;
    // A finished call is kept for good: either the cluster, or a null pointer with its reason. If
    // the constructor throws, call_once does not count the call, so the exception reaches the
    // caller and the next call tries again.
    std::call_once(once, [] {
        const auto binaries = FindBinaries();
        if (!binaries) {
            reason = "the PostgreSQL server binaries (initdb, pg_ctl) are not installed; set "
                     "BRINEFLEET_POSTGRES_BIN to their folder to run the PostgreSQL tests";
            return;
        }
        cluster = std::make_unique<PostgresCluster>(*binaries);
    });
    whyNot = reason;
    return cluster.get();
}

} // namespace bfs
