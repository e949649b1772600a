/*
 * Turns the server's address, ports and certificate data into the client's settings text and puts
 * it in place by a rename; Write calls Text, which takes the host from ClientHost.
 */
#include "server/program/ClientConfigFile.h"

#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace bfs {

std::string ClientConfigFile::ClientHost() const {
    if (listenAddress.empty() || listenAddress == "0.0.0.0" || listenAddress == "::" ||
        listenAddress == "[::]") {
        return certificateName.empty() ? "127.0.0.1" : certificateName;
    }
    return listenAddress;
}

std::string ClientConfigFile::Text() const {
    const std::string host = ClientHost();
    // An IPv6 literal stands in brackets inside an address.
    const std::string urlHost =
        host.find(':') != std::string::npos && host.front() != '[' ? "[" + host + "]" : host;
    // A host of ::1 appears here as [::1], while server.host below keeps it without brackets.
    const std::string accountUrl = "https://" + urlHost + ":" + std::to_string(accountPort);
    std::string text = "# Written by brinefleet-server: how a client reaches it.\n";
    text += "server.host = " + host + "\n";
    text += "server.port = " + std::to_string(gamePort) + "\n";
    text += "server.thumbprint = " + thumbprint + "\n";
    text += "account.url = " + accountUrl + "\n";
    text += "registration.url = " + accountUrl + "\n";
    text += "http.ca_bundle = " + caFile + "\n";
    return text;
}

bool ClientConfigFile::Write(const std::string& path) const {
    // The temporary file sits beside the target, so the rename normally stays on one filesystem;
    // the process id keeps two running servers from writing to the same one.
    const std::string temporary = path + ".tmp" + std::to_string(getpid());
    {
        std::ofstream file(temporary, std::ios::trunc);
        file << Text();
        // Flushing brings out a write error, such as a full disk, before the old file is replaced;
        // a failed open ends here too.
        if (!file.flush()) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace bfs
