/*
 * Turns a host and port into a listening socket through steps that share one error code, so the
 * first failure skips the rest.
 */
#include "server/transport/Listener.h"

namespace bfs {

boost::system::error_code Listen(tcp::acceptor& acceptor, const std::string& host, int port) {
    boost::system::error_code error;
    // make_address parses only a literal IP address and looks up no names, so "localhost" fails
    // here.
    const tcp::endpoint endpoint(asio::ip::make_address(host, error), static_cast<unsigned short>(port));
    if (!error) {
        acceptor.open(endpoint.protocol(), error);
    }
    if (!error) {
        acceptor.set_option(tcp::acceptor::reuse_address(true), error);
    }
    if (!error) {
        acceptor.bind(endpoint, error);
    }
    if (!error) {
        acceptor.listen(asio::socket_base::max_listen_connections, error);
    }
    return error;
}

} // namespace bfs
