#pragma once
#include <string_view>
// HTTP/1.1 over Boost.Beast: accepts connections on one io_context thread (at
// most --max-connections at once), reads each request header within a deadline,
// has the App screen it (Host, Origin, route, token) before reading the body
// (with size limits), applies injected faults and hands the request to the App. A session owns its
// stream, so a later handler can take the connection over for a long-lived stream or a WebSocket
// upgrade.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cstddef>
#include <memory>

#include "stream.h"
#include "websocket.h"

namespace halcyr {

class App;

inline constexpr std::size_t kMaxBodyBytes = 1024 * 1024;
inline constexpr std::size_t kMaxHeaderBytes = 16 * 1024;
// A chat turn carries its attachments as Base64: up to 25 MiB of files.
inline constexpr std::size_t kMaxChatBodyBytes = 40 * 1024 * 1024;
// Files uploaded into a work session's worktree, as Base64.
inline constexpr std::size_t kMaxUploadBodyBytes = 24 * 1024 * 1024;

// The largest body a request may carry: kMaxChatBodyBytes for POST /v1/chat,
// kMaxUploadBodyBytes for POST /v1/work-sessions/{slug}/files, kMaxBodyBytes for everything else.
std::size_t body_limit_for(std::string_view method, std::string_view target);

class Server {
 public:
  // Binds and listens at once; throws boost::system::system_error when it cannot.
  Server(boost::asio::io_context& io, App& app, const boost::asio::ip::tcp::endpoint& endpoint);
  boost::asio::ip::tcp::endpoint local_endpoint() const { return acceptor_.local_endpoint(); }
  void start();
  void stop();

 private:
  void accept();

  App& app_;
  boost::asio::ip::tcp::acceptor acceptor_;
  boost::asio::steady_timer retry_timer_;
  std::shared_ptr<std::size_t> active_;  // connections being served; shared with their sessions
  StreamRegistry streams_;  // live long-lived answers, cut when the server stops
  WebSocketRegistry websockets_;  // live WebSocket connections, cut likewise
};

}  // namespace halcyr
