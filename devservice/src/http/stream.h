#pragma once
// Long-lived answers written in pieces as things happen (server-sent events
// today; newline-delimited JSON and upgraded connections use the same parts).
//
// A handler answers with a Response whose `stream` is set. The server writes
// the status line and headers, then hands the connection to a StreamConnection,
// which frames every piece as one HTTP/1.1 chunk and:
// - calls the producer's tick() at its interval, so the producer can write what
//   happened since (the producer pulls from its own log; nothing is pushed
//   from elsewhere, so a dropped connection loses nothing the log keeps);
// - writes the producer's keep-alive text after `keepalive` of silence;
// - never applies the idle cut of plain requests, but gives each write
//   kWriteDeadline to complete;
// - bounds what waits for a slow reader: when more than the producer's
//   buffer_limit() bytes are queued, the connection is cut (no last chunk).
//   Producers replay from a cursor, so the reader resumes where it stopped;
// - notices the reader going away at once (a read on the socket ends);
// - ends with the last chunk on end(), or is cut without it on abort(), which a
//   reader sees as a failure to resume from.
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <chrono>
#include <cstddef>
#include <memory>
#include <set>
#include <string>

namespace halcyr {

struct Response;

inline constexpr auto kWriteDeadline = std::chrono::seconds(60);
inline constexpr std::size_t kDefaultStreamBufferLimit = 1024 * 1024;

// What a producer writes to. Only valid inside the producer's callbacks.
class StreamWriter {
 public:
  virtual ~StreamWriter() = default;
  // Queues one piece (sent as its own chunk), after `pause` when given.
  virtual void write(std::string piece, std::chrono::milliseconds pause = {}) = 0;
  // Ends the answer cleanly once everything queued is written.
  virtual void end() = 0;
  // Cuts the connection now, without the last chunk.
  virtual void abort() = 0;
  virtual std::size_t buffered() const = 0;
};

class StreamProducer {
 public:
  virtual ~StreamProducer() = default;
  // Called once the headers are out.
  virtual void start(StreamWriter& out) = 0;
  // Called every tick_interval() while the connection is open.
  virtual void tick(StreamWriter& out) = 0;
  virtual std::chrono::milliseconds tick_interval() const { return std::chrono::milliseconds(100); }
  virtual std::chrono::milliseconds keepalive_interval() const { return std::chrono::seconds(15); }
  // Written after keepalive_interval() without any other piece.
  virtual std::string keepalive() const = 0;
  virtual std::size_t buffer_limit() const { return kDefaultStreamBufferLimit; }
  // The connection ended (cleanly or not); the producer is released afterwards.
  virtual void closed() {}
};

class StreamConnection;

// The live streams of one server, so it can close them when it stops.
class StreamRegistry {
 public:
  void add(const std::shared_ptr<StreamConnection>& c) { live_.insert(c); }
  void remove(const std::shared_ptr<StreamConnection>& c) { live_.erase(c); }
  std::size_t size() const { return live_.size(); }
  // Cuts every live stream (its readers reconnect to the next service).
  void close_all();

 private:
  std::set<std::shared_ptr<StreamConnection>> live_;
};

// Writes the response head (chunked) on `socket` and runs the stream until it
// ends. `response.stream` must be set.
void start_stream(boost::beast::tcp_stream socket, Response response, StreamRegistry& registry);

}  // namespace halcyr
