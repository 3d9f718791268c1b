#pragma once
// WebSocket connections over an accepted HTTP/1.1 connection (Boost.Beast).
//
// A route that speaks WebSocket answers its upgrade request with a Response
// whose `websocket` is set; the server then completes the handshake on the same
// socket (echoing the subprotocol the route chose) and hands frames to the
// handler. An upgrade that passed the request guard but not the token or the
// workspace check, or that names something unknown, is accepted and closed at
// once with `websocket_refusal` as the close code: a browser sees close codes,
// never an HTTP status.
//
// Everything runs on the server's one io_context thread.
#include <boost/asio/any_io_executor.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "message.h"

namespace halcyr {

// What a handler writes to. Safe to keep (as a weak_ptr) after the connection ended:
// writes to an ended connection are dropped.
class WebSocketPeer {
 public:
  virtual ~WebSocketPeer() = default;
  virtual void send_text(std::string text) = 0;
  virtual void send_binary(std::string bytes) = 0;
  // Sends what is queued, then a close frame with `code`.
  virtual void close(std::uint16_t code, std::string reason) = 0;
  // Cuts the connection without a close frame (a lost network, as a client sees it).
  virtual void drop() = 0;
  // Bytes queued and not yet written.
  virtual std::size_t buffered() const = 0;
  virtual bool is_open() const = 0;
  // The executor the connection runs on, for timers and descriptors that serve it.
  virtual boost::asio::any_io_executor executor() = 0;
};

class WebSocketHandler {
 public:
  virtual ~WebSocketHandler() = default;
  // The handshake is done; `peer` stays valid until closed().
  virtual void opened(const std::shared_ptr<WebSocketPeer>& peer) = 0;
  virtual void text(const std::string& text) = 0;
  virtual void binary(const std::string& bytes) = 0;
  // The connection ended, whichever side ended it. Called once.
  virtual void closed() = 0;
};

// The subprotocols a request offers, in order (Sec-WebSocket-Protocol, comma separated).
std::vector<std::string> offered_subprotocols(std::string_view header);
// The token offered as the "bearer.<token>" subprotocol; empty when none is.
std::string subprotocol_token(std::string_view header);

class WebSocketConnection;

// The live WebSocket connections of one server, so it can close them when it stops.
class WebSocketRegistry {
 public:
  void add(const std::shared_ptr<WebSocketConnection>& c) { live_.insert(c); }
  void remove(const std::shared_ptr<WebSocketConnection>& c) { live_.erase(c); }
  void close_all();

 private:
  std::set<std::shared_ptr<WebSocketConnection>> live_;
};

// Completes the handshake for `request` on `socket` and runs the connection:
// with `response.websocket` set, frames go to that handler; otherwise the
// connection is closed at once with `response.websocket_refusal`.
// `keep` lives as long as the connection (the server's count of served connections).
void start_websocket(boost::beast::tcp_stream socket, const RawRequest& request, Response response,
                     WebSocketRegistry& registry, std::shared_ptr<void> keep = nullptr);

}  // namespace halcyr
