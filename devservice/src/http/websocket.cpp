/*
 * Runs WebSocket connections and reads the subprotocol header. run() completes the handshake, then
 * read() passes messages to the handler one by one, while sends collect in outgoing_ and
 * write_next() works through them one at a time. A close waits behind queued messages. Without a
 * handler the connection is accepted and closed straight away. Ends of all kinds lead to finish(),
 * which does its work once and releases the handler, the registry entry and keep_.
 */
#include "websocket.h"

#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <iostream>

namespace halcyr {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

namespace {

// A larger message makes the read fail, which ends the connection through finish().
constexpr std::size_t kMaxIncomingMessage = 1024 * 1024;
// A reader that lets this much pile up is cut: it reconnects and resumes.
constexpr std::size_t kMaxBuffered = 64 * 1024 * 1024;

std::string trim_blanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace

// Empty items are skipped: " chat, ,bearer.abc" gives "chat" and "bearer.abc". When no comma is
// left, find() returns npos and substr() takes the whole rest.
std::vector<std::string> offered_subprotocols(std::string_view header) {
  std::vector<std::string> out;
  while (!header.empty()) {
    const auto comma = header.find(',');
    std::string item = trim_blanks(header.substr(0, comma));
    if (!item.empty()) out.push_back(std::move(item));
    if (comma == std::string_view::npos) break;
    header.remove_prefix(comma + 1);
  }
  return out;
}

std::string subprotocol_token(std::string_view header) {
  for (const auto& p : offered_subprotocols(header)) {
    // The prefix is 7 characters long, so a bare "bearer." carries no token and the search goes on
    // to the next offer.
    if (p.starts_with("bearer.") && p.size() > 7) return p.substr(7);
  }
  return {};
}

class WebSocketConnection : public WebSocketPeer,
                            public std::enable_shared_from_this<WebSocketConnection> {
 public:
  WebSocketConnection(beast::tcp_stream socket, Response response, WebSocketRegistry& registry,
                      std::shared_ptr<void> keep)
      : ws_(std::move(socket)),
        handler_(std::move(response.websocket)),
        subprotocol_(std::move(response.websocket_subprotocol)),
        refusal_(response.websocket_refusal),
        refusal_reason_(std::move(response.websocket_refusal_reason)),
        registry_(registry),
        keep_(std::move(keep)) {}

  void run(const RawRequest& request) {
    registry_.add(shared_from_this());
    // The WebSocket layer brings its own handshake and idle timeouts, set on the next line; a
    // deadline left on the TCP stream would interfere with them.
    beast::get_lowest_layer(ws_).expires_never();
    ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws_.set_option(websocket::stream_base::decorator(
        [protocol = subprotocol_](websocket::response_type& res) {
          res.set(beast::http::field::server, "halcyr-devservice");
          // Sent only when the route chose one; an empty choice leaves the header out.
          if (!protocol.empty()) res.set(beast::http::field::sec_websocket_protocol, protocol);
        }));
    ws_.read_message_max(kMaxIncomingMessage);
    ws_.async_accept(request, [self = shared_from_this()](beast::error_code ec) {
      // A failed handshake also ends in finish(), so a handler can get closed() without having had
      // opened().
      if (ec) return self->finish();
      // Must come before the refusal below, because close() does nothing on a connection that is
      // not open.
      self->open_ = true;
      if (!self->handler_) {
        self->close(self->refusal_ ? self->refusal_ : static_cast<std::uint16_t>(websocket::close_code::policy_error),
                    self->refusal_reason_);
        return;
      }
      // Called before the first read, so the handler has its peer when the first message arrives.
      self->handler_->opened(self);
      self->read();
    });
  }

  void send_text(std::string text) override { queue(false, std::move(text)); }
  void send_binary(std::string bytes) override { queue(true, std::move(bytes)); }

  void close(std::uint16_t code, std::string reason) override {
    if (!open_ || closing_) return;
    closing_ = true;
    // A close frame holds at most 125 bytes, two of them for the code. Cutting the reason to 120
    // bytes gives 122 at most.
    close_reason_ = websocket::close_reason(static_cast<websocket::close_code>(code), reason.substr(0, 120));
    // If a write is running, its completion calls write_next(), which sends the close once the
    // queue is empty.
    if (!writing_) write_next();
  }

  void drop() override {
    if (finished_) return;
    beast::error_code ec;
    beast::get_lowest_layer(ws_).socket().shutdown(asio::ip::tcp::socket::shutdown_both, ec);
    beast::get_lowest_layer(ws_).socket().close(ec);
    finish();
  }

  std::size_t buffered() const override { return buffered_; }
  bool is_open() const override { return open_ && !closing_ && !finished_; }

  boost::asio::any_io_executor executor() override { return ws_.get_executor(); }

  void shut() { drop(); }

 private:
  // Shared by both send methods; data for a connection that is closing or ended is dropped. Going
  // over the limit drops the connection, and the handler's closed() then runs before the send call
  // returns.
  void queue(bool binary, std::string data) {
    if (!is_open()) return;
    buffered_ += data.size();
    outgoing_.emplace_back(binary, std::move(data));
    if (buffered_ > kMaxBuffered) return drop();
    if (!writing_) write_next();
  }

  void write_next() {
    if (finished_) return;
    if (outgoing_.empty()) {
      if (closing_ && !close_sent_) {
        // Keeps a second close frame from being started.
        close_sent_ = true;
        writing_ = true;
        ws_.async_close(close_reason_, [self = shared_from_this()](beast::error_code) {
          self->writing_ = false;
          self->finish();
        });
      }
      return;
    }
    writing_ = true;
    // The text or binary mode is a setting of the stream, so it is set again before each message.
    ws_.binary(outgoing_.front().first);
    ws_.async_write(asio::buffer(outgoing_.front().second),
                    [self = shared_from_this()](beast::error_code ec, std::size_t) {
                      self->writing_ = false;
                      // finish() empties the queue, so finished_ is checked before front() is
                      // touched.
                      if (ec || self->finished_) return self->finish();
                      self->buffered_ -= self->outgoing_.front().second.size();
                      self->outgoing_.pop_front();
                      self->write_next();
                    });
  }

  void read() {
    ws_.async_read(incoming_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->finish();
      std::string data = beast::buffers_to_string(self->incoming_.data());
      // The data is already copied out; consuming it keeps the next message from being appended to
      // this one.
      self->incoming_.consume(self->incoming_.size());
      if (self->handler_ && !self->closing_) {
        // got_text() tells about the latest message, so it is asked before the next read starts.
        if (self->ws_.got_text()) self->handler_->text(data);
        else self->handler_->binary(data);
      }
      self->read();
    });
  }

  void finish() {
    if (finished_) return;
    // Set before the handler is told, so a drop() made from its closed() does nothing.
    finished_ = true;
    open_ = false;
    outgoing_.clear();
    buffered_ = 0;
    beast::error_code ec;
    beast::get_lowest_layer(ws_).socket().close(ec);
    if (handler_) handler_->closed();
    handler_.reset();  // the handler may hold the last reference to things it owns
    // keep_ is still used after this, so the object must be held by the caller, as by a
    // completion's captured self or the copy in close_all().
    registry_.remove(shared_from_this());
    keep_.reset();
  }

  websocket::stream<beast::tcp_stream> ws_;
  std::shared_ptr<WebSocketHandler> handler_;
  std::string subprotocol_;
  std::uint16_t refusal_;
  std::string refusal_reason_;
  WebSocketRegistry& registry_;
  std::shared_ptr<void> keep_;
  beast::flat_buffer incoming_;
  std::deque<std::pair<bool, std::string>> outgoing_;
  std::size_t buffered_ = 0;
  bool open_ = false, writing_ = false, closing_ = false, close_sent_ = false, finished_ = false;
  websocket::close_reason close_reason_;
};

void WebSocketRegistry::close_all() {
  auto live = live_;  // shutting removes from the set
  for (const auto& c : live) c->shut();
  live_.clear();
}

void start_websocket(beast::tcp_stream socket, const RawRequest& request, Response response,
                     WebSocketRegistry& registry, std::shared_ptr<void> keep) {
  // The temporary pointer goes away on return; the registry and the pending handlers own the
  // connection from then on.
  std::make_shared<WebSocketConnection>(std::move(socket), std::move(response), registry,
                                        std::move(keep))
      ->run(request);
}

}  // namespace halcyr
