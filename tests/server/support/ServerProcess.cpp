/*
 * Points the child's XDG folders into home_, which is declared before process_, so it exists
 * before the child starts and is deleted only after process_ is destroyed.
 */
#include "server/support/ServerProcess.h"

namespace bfs {

namespace {

ChildProcess::Environment PrivateFolders(const std::filesystem::path& home) {
    ChildProcess::Environment environment;
    environment.set = {"XDG_CONFIG_HOME=" + (home / "config").string(),
                       "XDG_DATA_HOME=" + (home / "data").string()};
    return environment;
}

} // namespace

ServerProcess::ServerProcess(const std::string& program, std::vector<std::string> arguments)
    : process_(program, std::move(arguments), PrivateFolders(home_.Path())) {}

} // namespace bfs
