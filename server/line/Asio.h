#pragma once

// Boost.Asio with its SSL layer. <utility> must come first: with g++ 12 in C++20 mode Asio fails
// to compile otherwise (std::exchange).
#include <utility>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>

namespace bfs {
namespace asio = boost::asio;
using tcp = boost::asio::ip::tcp;
} // namespace bfs
