#pragma once
// The two WebSocket channels of a session: the agent channel (stored engine
// events replayed after a cursor, then live ones; user turns, interrupts and
// route decisions in) and the attach channel (the raw shell).
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>

#include "../http/websocket.h"
#include "store.h"

namespace halcyr {

class App;

inline constexpr const char* kTerminalSubprotocol = "halcyr.term.v1";
inline constexpr std::uint16_t kCloseUnauthorized = 4401;
inline constexpr std::uint16_t kCloseGone = 4404;
inline constexpr std::size_t kMaxTurnText = 100000;

// `may_write` is false for viewers: their turns, interrupts and decisions are refused.
std::shared_ptr<WebSocketHandler> agent_channel(App& app, const std::shared_ptr<WorkSession>& session,
                                                std::int64_t after_seq, bool may_write);
std::shared_ptr<WebSocketHandler> attach_channel(const std::shared_ptr<WorkSession>& session);

// Queues a user turn for the scripted engine; it plays when the turn before it ends.
void queue_turn(App& app, const std::shared_ptr<WorkSession>& session, std::string text,
                boost::asio::any_io_executor executor);
// A "session_tracker" event applied to the session's tracker (others are ignored).
void apply_tracker_event(WorkSession& session, const nlohmann::json& event);

// Stores an engine event and sends it to every open agent socket of the session;
// tracker events also update the session's tracker.
void publish(WorkSession& session, const nlohmann::json& event, TimeMs now);
// Sends a line that is not an event frame (not stored) to every open agent socket.
void send_raw_line(WorkSession& session, const std::string& line);

}  // namespace halcyr
