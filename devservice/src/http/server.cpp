/*
 * Accepts connections and runs each as a chain of asynchronous steps: read the header, screen it,
 * read the body, apply a fault or call the App, send the answer, then read the next header or
 * close. The steps hand over through the session's members, so a session works on one request at a
 * time. An answer may instead move the socket and its connection slot to a stream or WebSocket,
 * which ends the session's part. Sessions hold references into the server and the App, so both
 * must outlive them.
 */
#include "server.h"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <iostream>
#include <memory>
#include <optional>

#include "../app.h"
#include "../problem.h"
#include "message.h"
#include "request_guard.h"
#include "stream.h"

namespace halcyr {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// Counted from the moment it is set: a body has 120 seconds to arrive in all, and an answer as
// long to be written.
constexpr auto kIdleTimeout = std::chrono::seconds(120);
constexpr std::size_t kDrainLimit = 8 * 1024 * 1024;
constexpr auto kAcceptRetryDelay = std::chrono::milliseconds(200);

}  // namespace

std::size_t body_limit_for(std::string_view method, std::string_view target) {
  const std::string_view path = target.substr(0, target.find('?'));
  if (method != "POST") return kMaxBodyBytes;
  if (path == "/v1/chat") return kMaxChatBodyBytes;
  // The length test refuses an empty slug and keeps the subtraction below from wrapping.
  // "/v1/work-sessions/files" is 23 characters and matches both ends by sharing a slash, but 18 +
  // 6 is 24, so it gets the ordinary limit. A slash inside the slug does too.
  constexpr std::string_view sessions = "/v1/work-sessions/", files = "/files";
  if (path.starts_with(sessions) && path.ends_with(files) &&
      path.size() > sessions.size() + files.size() &&
      path.substr(sessions.size(), path.size() - sessions.size() - files.size()).find('/') ==
          std::string_view::npos) {
    return kMaxUploadBodyBytes;
  }
  return kMaxBodyBytes;
}

namespace {

// One client connection. Each pending operation holds a shared_ptr to the session, and nothing
// else keeps it, so it is destroyed once no step is outstanding. A new asynchronous step must
// capture shared_from_this() in the same way.
class Session : public std::enable_shared_from_this<Session> {
 public:
  // `slot` counts this connection against the server's cap while the session lives
  // (a stream that takes the connection over keeps it).
  Session(tcp::socket socket, App& app, StreamRegistry& streams, WebSocketRegistry& websockets,
          std::shared_ptr<void> slot)
      : stream_(std::move(socket)),
        timer_(stream_.get_executor()),
        header_timer_(stream_.get_executor()),
        app_(app),
        streams_(streams),
        websockets_(websockets),
        slot_(std::move(slot)) {
    // The client may already be gone, in which case the lookup fails and the log shows "-".
    beast::error_code ec;
    auto remote = stream_.socket().remote_endpoint(ec);
    peer_ = ec ? "-" : remote.address().to_string();
  }

  // Kept out of the constructor because shared_from_this() works only once a shared_ptr owns the
  // session.
  void start() { read_header(); }

  // Answers 503 without reading anything: the server is at its connection cap.
  void refuse_busy() {
    Response r = Response::problem(
        Problem(503, "busy", "Service Unavailable",
                "The service is serving as many connections as it allows. Try again shortly.")
            .with_header("Retry-After", "1"),
        "/");
    // No request has been read, so request_ is still null and send() must cope with that.
    send(std::move(r), false, false, "-", "-", std::chrono::steady_clock::now());
  }

 private:
  void read_header() {
    request_.reset();  // an answered request's body is not kept while the connection idles
    // A parser serves one message, so each request gets a new one. buffer_ is kept, since it may
    // already hold the first bytes of the next request.
    parser_.emplace();
    parser_->header_limit(kMaxHeaderBytes);
    parser_->body_limit(kMaxChatBodyBytes);  // narrowed per route once the header is read
    // One deadline for the whole header, however slowly its bytes trickle in. It
    // cancels the read rather than closing, so that a late client can be told.
    stream_.expires_never();
    // Set only by the deadline below, so that on_read_error can tell a late header from other
    // failed reads.
    header_late_ = false;
    header_timer_.expires_after(std::chrono::seconds(app_.options().header_timeout_s));
    header_timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (ec) return;
      self->header_late_ = true;
      beast::error_code ignored;
      self->stream_.socket().cancel(ignored);
    });
    http::async_read_header(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_header(ec); });
  }

  void on_header(beast::error_code ec) {
    header_timer_.cancel();
    if (ec) return on_read_error(ec);
    const auto& header = parser_->get();
    const auto started = std::chrono::steady_clock::now();
    request_ = std::make_shared<Request>();
    request_->method = std::string(header.method_string());
    request_->peer = peer_;
    // Only the header fields are copied, which is what the screening can look at. read_body()
    // later replaces `raw` with the complete message, while the other members stay as filled in
    // here.
    request_->raw.base() = header.base();
    if (!split_target(header.target(), request_->path, request_->query)) {
      Response r = Response::problem(bad_request("The request target is not a valid path."), "/");
      return send(std::move(r), false, false, request_->method, "-", started);
    }
    // Host, Origin, route and token are judged before a byte of the body is read.
    if (auto refused = app_.screen(*request_)) {
      const bool head = header.method() == http::verb::head;
      // Refusals before the body is read do not keep the connection alive: the unread body would
      // otherwise be parsed as the next request.
      return send(std::move(*refused), false, head, request_->method, request_->path, started);
    }
    body_limit_ = body_limit_for(header.method_string(), header.target());
    // A declared length is refused before anything is read. A chunked body declares none, so the
    // limit set on the parser below stops it during the read.
    if (auto length = parser_->content_length(); length && *length > body_limit_) {
      return answer_too_large(std::string(header.target()));
    }
    parser_->body_limit(body_limit_);
    stream_.expires_after(kIdleTimeout);
    auto expect = header[http::field::expect];
    // Reached only after the refusals above, so a client that waits for this go-ahead is not asked
    // for a body that would be turned down.
    if (beast::iequals(expect, "100-continue")) {
      // Static because the write only refers to these bytes and they must outlive it.
      static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
      asio::async_write(stream_, asio::buffer(kContinue),
                        [self = shared_from_this()](beast::error_code ec, std::size_t) {
                          if (ec) return self->close();
                          self->read_body();
                        });
      return;
    }
    read_body();
  }

  void read_body() {
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) {
                       if (ec) return self->on_read_error(ec);
                       // This moves the message out of the parser, which must not be used again
                       // until read_header() makes a new one.
                       self->request_->raw = self->parser_->release();
                       self->on_request(self->request_);
                     });
  }

  void on_read_error(beast::error_code ec) {
    if (ec == http::error::body_limit) {
      return answer_too_large(std::string(parser_->get().target()));
    }
    // With no byte received the connection was merely idle between requests, so it is closed
    // without an answer. A header begun but unfinished gets the 408.
    if (header_late_ && parser_->got_some()) {
      Response r = Response::problem(
          Problem(408, "request-timeout", "Request Timeout",
                  "The request header did not arrive within " +
                      std::to_string(app_.options().header_timeout_s) + " seconds."),
          "/");
      return send(std::move(r), false, false, "-", "-", std::chrono::steady_clock::now());
    }
    // bad_target serves only to name the HTTP parser's error category. The two errors excepted
    // belong to it as well, but mean that the client hung up, so nobody is left to answer.
    if (ec.category() == http::make_error_code(http::error::bad_target).category() &&
        ec != http::error::end_of_stream && ec != http::error::partial_message) {
      // A request that does not parse as HTTP/1.1.
      Response r = Response::problem(
          bad_request("The request is not valid HTTP/1.1: " + ec.message() + "."), "/");
      return send(std::move(r), false, false, "-", "-", std::chrono::steady_clock::now());
    }
    close();
  }

  void answer_too_large(const std::string& target) {
    const std::string path = target.substr(0, target.find('?'));
    Response r = Response::problem(
        Problem(413, "too-large", "Payload Too Large",
                "The body is larger than the limit of " + std::to_string(body_limit_) + " bytes."),
        path);
    send(std::move(r), false, false, "-", path, std::chrono::steady_clock::now());
  }

  // Looks up an injected fault and serves its delay on a timer rather than by sleeping, so other
  // connections go on meanwhile. The request is captured to keep it alive until finish() runs.
  void on_request(const std::shared_ptr<Request>& request) {
    // Taken before the delay, so the logged time includes it.
    const auto started = std::chrono::steady_clock::now();
    const bool keep_alive = request->raw.keep_alive();
    const bool head = request->raw.method() == http::verb::head;

    std::optional<Fault> fault = app_.fault_for(*request);
    if (fault && fault->latency_ms > 0) {
      timer_.expires_after(std::chrono::milliseconds(fault->latency_ms));
      timer_.async_wait([self = shared_from_this(), request, fault, keep_alive, head,
                         started](beast::error_code ec) {
        if (ec) return self->close();
        self->finish(*request, fault, keep_alive, head, started);
      });
      return;
    }
    finish(*request, fault, keep_alive, head, started);
  }

  // A drop wins over a status, and a fault's status replaces the call to handle(). A fault with
  // only a delay ends in the normal answer.
  void finish(Request& request, const std::optional<Fault>& fault, bool keep_alive, bool head,
              std::chrono::steady_clock::time_point started) {
    if (fault && fault->drop) {
      log(request.method, request.path, "dropped", 0, started);
      return close();
    }
    Response response =
        fault && fault->status ? app_.fault_answer(request, *fault) : app_.handle(request);
    send(std::move(response), keep_alive, head, request.method, request.path, started);
  }

  // Every answer goes out through here. Headers are checked first, then a WebSocket or stream
  // takes the connection over, and what remains is written as one complete message.
  void send(Response response, bool keep_alive, bool head, const std::string& method,
            const std::string& path, std::chrono::steady_clock::time_point started) {
    for (const auto& [name, value] : response.headers) {
      if (is_safe_header_value(name) && is_safe_header_value(value)) continue;
      // A value that would break the answer's framing never goes out.
      std::cerr << "refused to send a header with a line break or control character in answer to "
                << method << " " << path << std::endl;
      // The whole answer is replaced, including any stream or WebSocket it carried, so the
      // branches below see a plain 500.
      response = Response::problem(Problem(500, "internal", "Internal Server Error",
                                           "The service failed to answer this request."),
                                   path);
      // Leaving the loop is required: the assignment has replaced the headers it was iterating
      // over.
      break;
    }
    if ((response.websocket || response.websocket_refusal) && request_ &&
        is_websocket_upgrade(*request_)) {
      // The connection becomes a WebSocket (or is closed as one, with a close code).
      log(method, path, response.websocket ? "101 websocket" : "101 refused " + std::to_string(response.websocket_refusal), 0, started);
      // stream_ and slot_ are moved from after this, so the session must not touch the connection
      // again. The slot travels along, and the connection still counts against the cap.
      return start_websocket(std::move(stream_), request_->raw, std::move(response), websockets_,
                             std::move(slot_));
    }
    // HEAD must not carry a body, so for a stream it takes the ordinary path below and the
    // producer is not started.
    if (response.stream && !head) {
      // A long-lived answer: the connection belongs to the stream from here on.
      log(method, path, std::to_string(response.status) + " stream", 0, started);
      return start_stream(std::move(stream_), std::move(response), streams_, std::move(slot_));
    }
    // Shared with the completion handler because the write refers to the message until it is done.
    // 11 means HTTP/1.1.
    auto res = std::make_shared<http::response<http::string_body>>(
        static_cast<http::status>(response.status), 11);
    res->set(http::field::server, "halcyr-devservice");
    if (!response.content_type.empty()) res->set(http::field::content_type, response.content_type);
    for (const auto& [name, value] : response.headers) res->set(name, value);
    res->body() = std::move(response.body);
    res->keep_alive(keep_alive);
    res->prepare_payload();
    const std::size_t bytes = res->body().size();
    // HEAD reports the length the body would have had: a 2048-byte page gives Content-Length 2048
    // and no body.
    if (head) {
      res->body().clear();
      res->content_length(bytes);
    }
    log(method, path, std::to_string(response.status), bytes, started);
    stream_.expires_after(kIdleTimeout);
    http::async_write(
        stream_, *res,
        [self = shared_from_this(), res, keep_alive](beast::error_code ec, std::size_t) {
          if (ec) return self->close();
          if (keep_alive) return self->read_header();
          self->linger();
        });
  }

  // Before closing after an answer, read and discard what the client is still
  // sending (for example the rest of a refused body), so it can read the answer.
  void linger() {
    slot_.reset();  // no longer served: the drain below is bounded in time and bytes
    beast::error_code ec;
    // Closing with unread input can make TCP reset the connection and lose the answer. Ending only
    // the sending side tells the client that the answer is complete while its bytes are still
    // taken in.
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    // drain() does not renew this, so two seconds cover the whole drain.
    stream_.expires_after(std::chrono::seconds(2));
    drain_buffer_.resize(64 * 1024);
    drain();
  }

  // Each round overwrites the same 64 KiB buffer. It ends on an error, which includes the client's
  // close and the deadline, or past 8 MiB: after 128 full reads the total equals the limit, and
  // the next one closes.
  void drain() {
    stream_.async_read_some(asio::buffer(drain_buffer_),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                              self->drained_ += n;
                              if (ec || self->drained_ > kDrainLimit) return self->close();
                              self->drain();
                            });
  }

  // Errors are ignored because the peer may have closed first.
  void close() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
    stream_.socket().close(ec);
  }

  void log(const std::string& method, const std::string& path, const std::string& status,
           std::size_t bytes, std::chrono::steady_clock::time_point started) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - started)
                        .count();
    std::cerr << peer_ << " " << method << " " << path << " " << status << " " << bytes << "B "
              << ms << "ms" << std::endl;
  }

  beast::tcp_stream stream_;
  asio::steady_timer timer_;
  asio::steady_timer header_timer_;
  bool header_late_ = false;
  App& app_;
  StreamRegistry& streams_;
  WebSocketRegistry& websockets_;
  // Bytes read but not yet parsed; must last across requests on the same connection.
  beast::flat_buffer buffer_;
  // Null for a connection refused at the cap; releasing it lowers the server's count.
  std::shared_ptr<void> slot_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::shared_ptr<Request> request_;  // from the header on, until it is answered
  std::string peer_;
  std::string drain_buffer_;
  std::size_t drained_ = 0;
  std::size_t body_limit_ = kMaxBodyBytes;
};

}  // namespace

// The socket is listening before start() is called, so clients can already queue and
// local_endpoint() gives the real port even if 0 was asked for. Address reuse lets a restart bind
// while old connections linger in TIME_WAIT.
Server::Server(asio::io_context& io, App& app, const tcp::endpoint& endpoint)
    : app_(app), acceptor_(io), retry_timer_(io), active_(std::make_shared<std::size_t>(0)) {
  app_.set_executor(io.get_executor());
  acceptor_.open(endpoint.protocol());
  acceptor_.set_option(asio::socket_base::reuse_address(true));
  acceptor_.bind(endpoint);
  acceptor_.listen(asio::socket_base::max_listen_connections);
}

void Server::start() { accept(); }

// Ends the accept loop and the long-lived connections. Sessions in the middle of an ordinary
// request are not tracked here and are not cut.
void Server::stop() {
  beast::error_code ec;
  acceptor_.close(ec);
  retry_timer_.cancel();
  streams_.close_all();
  websockets_.close_all();
}

// Keeps one accept pending and starts the next from its handler. The handlers capture a bare
// `this`, so the server must outlive them. Closing the acceptor yields operation_aborted, which
// ends the loop.
void Server::accept() {
  acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted) return;
    if (ec) {
      // Out of descriptors (EMFILE) or a similar passing failure: pause before
      // trying again rather than spinning on an accept that fails at once.
      std::cerr << "accept failed: " << ec.message() << "; retrying shortly" << std::endl;
      retry_timer_.expires_after(kAcceptRetryDelay);
      retry_timer_.async_wait([this](beast::error_code wait_ec) {
        if (!wait_ec) accept();
      });
      return;
    }
    const auto cap = static_cast<std::size_t>(app_.options().max_connections);
    // A connection over the cap gets a session without a slot, so sending its 503 does not raise
    // the count.
    if (*active_ >= cap) {
      std::make_shared<Session>(std::move(socket), app_, streams_, websockets_, nullptr)->refuse_busy();
    } else {
      ++*active_;
      // A shared_ptr runs its deleter even for a null pointer, so the count drops when the last
      // holder lets go, be it session or stream. The deleter shares the counter, which may outlive
      // the server. The plain integer relies on everything running on one thread.
      std::shared_ptr<void> slot(nullptr, [active = active_](void*) { --*active; });
      std::make_shared<Session>(std::move(socket), app_, streams_, websockets_, std::move(slot))->start();
    }
    accept();
  });
}

}  // namespace halcyr
