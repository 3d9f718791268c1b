/*
 * Sends one long-lived HTTP answer in chunks, driven by a producer. What the producer writes is
 * framed and put in queue_; pump() sends the front piece, and on_written() drops it and pumps
 * again, so one write runs at a time. A timer calls the producer's tick and adds keep-alives,
 * while a pending read notices the reader leaving. Errors, overflow and normal endings all meet in
 * cut(), which closes the socket, leaves the registry and tells the producer.
 */
#include "stream.h"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/status.hpp>
#include <deque>
#include <iostream>

#include "message.h"

namespace halcyr {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;
using SteadyClock = std::chrono::steady_clock;

namespace {

// What the kernel keeps for a stream's reader; beyond it pieces wait in our
// own queue, where the buffer bound counts them.
constexpr int kStreamSendBuffer = 64 * 1024;

// "hello" becomes "5\r\nhello\r\n", the size being in hex. Empty data would give "0\r\n\r\n",
// which ends the whole answer, so write() turns empty pieces away first.
std::string chunk(const std::string& data) {
  char size[20];
  std::snprintf(size, sizeof size, "%zx\r\n", data.size());
  return size + data + "\r\n";
}

std::string head(const Response& response) {
  const auto status = static_cast<beast::http::status>(response.status);
  auto reason = beast::http::obsolete_reason(status);
  std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " +
                    std::string(reason.data(), reason.size()) + "\r\n";
  out += "Server: halcyr-devservice\r\n";
  if (!response.content_type.empty()) out += "Content-Type: " + response.content_type + "\r\n";
  // The length is unknown when the head goes out, hence chunked encoding. X-Accel-Buffering asks a
  // proxy that honours it to pass pieces on as they come.
  out += "Cache-Control: no-store\r\nX-Accel-Buffering: no\r\nTransfer-Encoding: chunked\r\n";
  for (const auto& [name, value] : response.headers) out += name + ": " + value + "\r\n";
  return out + "\r\n";
}

}  // namespace

class StreamConnection : public std::enable_shared_from_this<StreamConnection>,
                         public StreamWriter {
 public:
  StreamConnection(beast::tcp_stream socket, std::shared_ptr<StreamProducer> producer,
                   StreamRegistry& registry)
      : socket_(std::move(socket)),
        tick_timer_(socket_.get_executor()),
        pause_timer_(socket_.get_executor()),
        producer_(std::move(producer)),
        registry_(registry) {}

  void start(std::string response_head) {
    registry_.add(shared_from_this());
    beast::error_code ec;
    socket_.socket().set_option(tcp::no_delay(true), ec);
    socket_.socket().set_option(asio::socket_base::send_buffer_size(kStreamSendBuffer), ec);
    last_write_ = SteadyClock::now();
    // The head is queued without chunk framing and ahead of the producer's first piece, so pump()
    // keeps the order with no special case.
    queue_.push_back({std::move(response_head), {}, false});
    buffered_ += queue_.back().bytes.size();
    pump();
    watch_reader();
    if (closed_) return;
    producer_->start(*this);
    schedule_tick();
  }

  // The limit covers framing and the piece in flight too. With a limit of 1048576 and 1048000
  // bytes waiting, 1000 more bytes become a 1007-byte chunk, making 1049007, and the connection is
  // cut. The producer's closed() then runs before write() returns.
  void write(std::string piece, std::chrono::milliseconds pause) override {
    if (closed_ || ending_ || piece.empty()) return;
    Piece p{chunk(piece), pause, false};
    buffered_ += p.bytes.size();
    if (buffered_ > producer_->buffer_limit()) {
      std::cerr << "stream: the reader is " << buffered_ << " bytes behind; cutting it" << std::endl;
      return cut();
    }
    queue_.push_back(std::move(p));
    pump();
  }

  void end() override {
    if (closed_ || ending_) return;
    // Set before queueing the last chunk, so nothing can be written behind it.
    ending_ = true;
    queue_.push_back({"0\r\n\r\n", {}, true});
    pump();
  }

  void abort() override { cut(); }

  std::size_t buffered() const override { return buffered_; }

  void cut() {
    if (closed_) return;
    // Set first, so a second call, even one made from the producer's closed(), returns at once.
    closed_ = true;
    beast::error_code ec;
    tick_timer_.cancel();
    pause_timer_.cancel();
    socket_.socket().shutdown(tcp::socket::shutdown_both, ec);
    socket_.socket().close(ec);
    queue_.clear();
    buffered_ = 0;
    // The registry may hold the last other reference; this one keeps the object alive until
    // producer_->closed() has returned.
    auto self = shared_from_this();
    registry_.remove(self);
    producer_->closed();
  }

 private:
  struct Piece {
    std::string bytes;
    std::chrono::milliseconds pause;
    bool last;
  };

  void pump() {
    if (writing_ || closed_ || queue_.empty()) return;
    // Covers a pause as well as a write, so later pieces wait behind a paused one and the order
    // holds.
    writing_ = true;
    Piece& front = queue_.front();
    if (front.pause.count() > 0) {
      const auto pause = front.pause;
      // Cleared so that the next pump() writes the piece. With a 200 ms pause, the first pass
      // starts the timer and the second sends.
      front.pause = {};
      pause_timer_.expires_after(pause);
      pause_timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
        self->writing_ = false;
        if (ec || self->closed_) return;
        self->pump();
      });
      return;
    }
    socket_.expires_after(kWriteDeadline);
    asio::async_write(socket_, asio::buffer(front.bytes),
                      [self = shared_from_this()](beast::error_code ec, std::size_t) {
                        self->on_written(ec);
                      });
  }

  void on_written(beast::error_code ec) {
    writing_ = false;
    // cut() empties the queue, so this check must come before front() is read.
    if (closed_) return;
    if (ec) return cut();  // the reader went away, or stalled past the write deadline
    socket_.expires_never();
    last_write_ = SteadyClock::now();
    const bool last = queue_.front().last;
    buffered_ -= queue_.front().bytes.size();
    queue_.pop_front();
    if (last) return finish();
    pump();
  }

  // After the last chunk: let the reader see the end, then close.
  void finish() {
    beast::error_code ec;
    socket_.socket().shutdown(tcp::socket::shutdown_send, ec);
    cut();
  }

  // A stream's reader sends nothing more; a read ending means it went away.
  void watch_reader() {
    // Uses the plain socket, so the write deadline on the stream does not cover this read.
    // Incoming bytes are dropped. A reader that shuts down only its sending side also ends the
    // read and is cut.
    socket_.socket().async_read_some(
        asio::buffer(probe_), [self = shared_from_this()](beast::error_code ec, std::size_t) {
          if (self->closed_) return;
          if (ec) return self->cut();
          self->watch_reader();
        });
  }

  void schedule_tick() {
    // Armed again after the tick's work, so ticks do not overlap or pile up. With a 100 ms tick
    // and 15 s of silence, the keep-alive leaves on the first tick at or past 15 s.
    tick_timer_.expires_after(producer_->tick_interval());
    tick_timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (ec || self->closed_) return;
      self->producer_->tick(*self);
      if (self->closed_) return;
      if (!self->ending_ && self->queue_.empty() &&
          SteadyClock::now() - self->last_write_ >= self->producer_->keepalive_interval()) {
        self->write(self->producer_->keepalive(), {});
      }
      self->schedule_tick();
    });
  }

  beast::tcp_stream socket_;
  asio::steady_timer tick_timer_;
  asio::steady_timer pause_timer_;
  std::shared_ptr<StreamProducer> producer_;
  StreamRegistry& registry_;
  // A deque, because adding at the back leaves the front piece in place while the socket is still
  // sending from it.
  std::deque<Piece> queue_;
  std::size_t buffered_ = 0;
  bool writing_ = false;
  bool ending_ = false;
  bool closed_ = false;
  SteadyClock::time_point last_write_;
  char probe_[256];
};

void StreamRegistry::close_all() {
  // cut() removes the connection from live_, so the loop walks a copy.
  auto live = live_;
  for (const auto& c : live) c->cut();
  live_.clear();
}

void start_stream(beast::tcp_stream socket, Response response, StreamRegistry& registry) {
  // Copied rather than moved, since response is still needed for head(). After start() the
  // registry and the pending handlers keep the connection alive.
  auto producer = response.stream;
  auto connection =
      std::make_shared<StreamConnection>(std::move(socket), std::move(producer), registry);
  connection->start(head(response));
}

}  // namespace halcyr
