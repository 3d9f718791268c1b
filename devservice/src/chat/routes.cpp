// The assistant conversation: chats of the signed-in account in the chosen
// workspace, their attachments, compaction into workspace memory, and the
// assistant's test controls.
#include "../app.h"
#include "assistant/compaction.h"
#include "assistant/context_meter.h"
#include "assistant/simulator.h"
#include "input.h"
#include "../json_body.h"
#include "../problem.h"
#include "store.h"
#include "../routes/routes.h"

namespace halcyr {

namespace {

// The list answer carries the transcripts of this many most recent chats;
// older ones are loaded one by one.
constexpr std::size_t kTranscriptsInList = 10;

// The link is relative and leads to the attachment route at the end of add_chat_routes, so the two
// paths have to change together.
std::string attachment_url(const std::string& id) { return "/v1/chat/attachments/" + id; }

// The limit itself still counts as alive. A file stored at 0 is served at 2592000000 ms (30 days)
// and is expired one millisecond later.
bool expired(TimeMs stored_at, TimeMs now) { return now - stored_at > kAttachmentLifetimeMs; }

// A stored message as the wire carries it.
nlohmann::json wire_message(const nlohmann::json& stored, TimeMs now) {
  // Works on a copy, so the stored transcript that session_json also measures stays as it is.
  // Messages not written by the user, or without attachments, pass through unchanged.
  nlohmann::json m = stored;
  if (m.value("who", "") != "user" || !m.contains("attachments")) return m;
  auto list = nlohmann::json::array();
  for (const auto& a : m["attachments"]) {
    // Built field by field so that stored_at stays off the wire; the client gets a url and, when
    // it applies, an expired flag instead.
    nlohmann::json out = {{"attachment_id", a.value("attachment_id", "")},
                          {"name", a.value("name", "")},
                          {"mime", a.value("mime", "")},
                          {"size_bytes", a.value("size_bytes", 0)},
                          {"url", attachment_url(a.value("attachment_id", ""))}};
    // A reference without stored_at reads as time 0 and so shows as expired under any present-day
    // clock. The key is left out, not set to false, while the file is alive.
    if (expired(a.value("stored_at", TimeMs{0}), now)) out["expired"] = true;
    list.push_back(std::move(out));
  }
  m["attachments"] = std::move(list);
  return m;
}

// The context figure is computed from the full transcript even when with_messages is false, so
// each chat in a list costs a read of its messages.
nlohmann::json session_json(Chats& chats, const ChatSession& s, bool with_messages, TimeMs now) {
  const auto stored = chats.messages(s.id);
  nlohmann::json out = {
      {"id", s.id}, {"title", s.title}, {"ts", s.ts}, {"ctx", context_json(s.id, stored)}};
  if (with_messages) {
    auto messages = nlohmann::json::array();
    for (const auto& m : stored) messages.push_back(wire_message(m, now));
    out["messages"] = std::move(messages);
  }
  return out;
}

// Besides the 404, this is the ownership check: Chats::find matches workspace and account, while
// the message methods of Chats go by session id alone. Call it before handing them an id that came
// from a request.
ChatSession find_or_404(Chats& chats, const std::string& id) {
  auto s = chats.find(id);
  if (!s) throw not_found("There is no chat " + id + " in this workspace.");
  return *s;
}

nlohmann::json memory_answer(App& app, const std::string& workspace_id) {
  ChatMemory memory(app.db(), workspace_id);
  return {{"memory", memory_json(memory.load())}, {"picture", memory.picture()}};
}

// Stores the user's message and the assistant's answer in one transaction, then reads the chat
// back for the response. The time is taken once, so the new chat, its attachments and its last
// activity carry the same stamp.
Response send(App& app, Request& request) {
  const SendInput in = parse_send(read_json_object(request));
  const TimeMs now = app.clock().now();
  Chats chats(app.db(), request.workspace_id, request.sub);
  ChatSession session;
  app.db().transaction([&] {
    std::vector<std::string> names;
    for (const auto& a : in.attachments) names.push_back(a.name);
    // With a session id the chat must already exist for this account and workspace; without one a
    // new chat is started.
    if (in.session_id) {
      session = find_or_404(chats, *in.session_id);
    } else {
      // The title is cut to 42 characters of the text, or of the first attachment's name when the
      // text is empty. That needs parse_send to refuse a message with neither, since front()
      // requires a non-empty list.
      session = chats.create(first_chars(in.text.empty() ? names.front() : in.text, 42), now);
    }
    nlohmann::json user = {{"who", "user"}, {"text", bubble_text(in.text, names)}};
    std::vector<AttachmentNote> notes;
    if (!in.attachments.empty()) {
      auto stored = nlohmann::json::array();
      for (const auto& a : in.attachments) {
        const auto att = chats.add_attachment(session.id, a.name, a.mime, a.bytes, now);
        // The message keeps a reference and not the bytes. Having stored_at in it lets
        // wire_message judge expiry without reading the attachment row.
        stored.push_back({{"attachment_id", att.id},
                          {"name", att.name},
                          {"mime", att.mime},
                          {"size_bytes", att.size_bytes},
                          {"stored_at", att.stored_at}});
        // The notes give reply_to the name, type and size of each file, not its content.
        notes.push_back({att.name, att.mime, att.size_bytes});
      }
      user["attachments"] = std::move(stored);
    }
    // The user's message has to go in before the reply, because the transcript is read back in
    // insertion order.
    chats.append(session.id, user);

    nlohmann::json reply = {{"who", "halcyr"}};
    // A text handed out by take_next becomes the reply word for word. reply_to is then not called,
    // so such a reply has no acts.
    if (auto exact = app.assistant().take_next()) {
      reply["text"] = *exact;
    } else {
      Reply r = reply_to(in.text, notes);
      reply["text"] = std::move(r.text);
      if (!r.acts.empty()) reply["acts"] = std::move(r.acts);
    }
    if (in.think) reply["thought"] = true;
    chats.append(session.id, reply);
    chats.touch(session.id, now);
    // touch changes the row but not this copy, which the response is built from.
    session.ts = now;
  });
  return Response::json(200, {{"session", session_json(chats, session, true, now)}});
}

// Folds one chat's older messages into the workspace memory. The shortened transcript and the
// merged memory are written in the same transaction, so folded content is not dropped from the
// chat without reaching the memory.
Response compact(App& app, Request& request) {
  const CompactInput in = parse_compact(read_json_object(request));
  const TimeMs now = app.clock().now();
  Chats chats(app.db(), request.workspace_id, request.sub);
  ChatSession session = find_or_404(chats, in.session_id);
  app.db().transaction([&] {
    const Fold fold = fold_messages(chats.messages(session.id), in.keep);
    // With nothing to fold, the chat, its time and the memory stay untouched, and the answer shows
    // the chat as it was.
    if (fold.folded == 0) return;
    chats.replace_messages(session.id, fold.messages);
    chats.touch(session.id, now);
    session.ts = now;
    ChatMemory memory(app.db(), request.workspace_id);
    Memory m = memory.load();
    merge_fold(m, fold, session.title);
    // Saved with the same time as the touch above. The overview counts as stale only when a chat
    // is strictly newer, so compacting does not make its own result stale.
    memory.save(m, now);
  });
  return Response::json(200, {{"session", session_json(chats, session, true, now)}});
}

// Folds every chat of this account in the workspace with nothing kept, and removes each one after
// merging it. Memory is loaded once, gathers all the folds and is saved once at the end.
Response compact_all(App& app, Request& request) {
  read_json_object(request, true);
  const TimeMs now = app.clock().now();
  Chats chats(app.db(), request.workspace_id, request.sub);
  app.db().transaction([&] {
    ChatMemory memory(app.db(), request.workspace_id);
    Memory m = memory.load();
    // Oldest first, so the newest chat is the latest word of its topic.
    auto list = chats.list();
    // list() gives the newest activity first, so walking it backwards yields the oldest first.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      merge_fold(m, fold_messages(chats.messages(it->id), 0), it->title);
      chats.remove(it->id);
    }
    memory.save(m, now);
  });
  return Response::json(200, memory_answer(app, request.workspace_id));
}

Response attachment(App& app, Request& request) {
  Chats chats(app.db(), request.workspace_id, request.sub);
  const std::string& id = request.params.at("id");
  auto a = chats.attachment(id);
  if (!a) throw not_found("There is no attachment " + id + " in this workspace.");
  // Expiry is decided at read time from the service clock, so moving that clock in a test is
  // enough to make a file expire. An unknown id gives 404, a known but expired one 410.
  if (expired(a->stored_at, app.clock().now())) {
    throw Problem(410, "gone", "Gone",
                  "The file " + a->name + " has expired; only its name is kept.");
  }
  Response r;
  r.status = 200;
  r.content_type = a->mime;
  r.body = std::move(a->bytes);
  // The type was stored along with the upload, so browsers are told not to guess another one from
  // the bytes.
  r.set_header("X-Content-Type-Options", "nosniff");
  // Keeps the file out of shared caches and makes a browser ask again before reuse, so that expiry
  // takes effect.
  r.set_header("Cache-Control", "private, no-cache");
  return r;
}

// next is null, not missing, when no reply text is queued.
nlohmann::json controls_json(const AssistantControls& c) {
  return {{"latency_ms", c.latency_ms},
          {"next", c.next_text ? nlohmann::json(*c.next_text) : nlohmann::json(nullptr)}};
}

}  // namespace

void add_chat_routes(Router& router, App& app) {
  router.add("GET", "/v1/chat/sessions", Access::workspace, [&app](Request& request) {
    Chats chats(app.db(), request.workspace_id, request.sub);
    const TimeMs now = app.clock().now();
    auto sessions = nlohmann::json::array();
    for (const auto& s : chats.list()) {
      // The size is read before the push, so the chats at positions 0 to 9 carry messages and the
      // eleventh is the first without them.
      sessions.push_back(session_json(chats, s, sessions.size() < kTranscriptsInList, now));
    }
    nlohmann::json body = memory_answer(app, request.workspace_id);
    body["sessions"] = std::move(sessions);
    return Response::json(200, body);
  });
  router.add("GET", "/v1/chat/sessions/{id}", Access::workspace, [&app](Request& request) {
    Chats chats(app.db(), request.workspace_id, request.sub);
    const auto s = find_or_404(chats, request.params.at("id"));
    return Response::json(200, {{"session", session_json(chats, s, true, app.clock().now())}});
  });
  router.add("DELETE", "/v1/chat/sessions/{id}", Access::workspace, [&app](Request& request) {
    Chats chats(app.db(), request.workspace_id, request.sub);
    const std::string& id = request.params.at("id");
    // A chat of another account or workspace gets the same 404 as one that does not exist.
    if (!chats.remove(id)) throw not_found("There is no chat " + id + " in this workspace.");
    return Response::no_content();
  });
  router.add("POST", "/v1/chat", Access::workspace, [&app](Request& r) { return send(app, r); });
  router.add("POST", "/v1/chat/compact", Access::workspace,
             [&app](Request& r) { return compact(app, r); });
  router.add("POST", "/v1/chat/compact-all", Access::workspace,
             [&app](Request& r) { return compact_all(app, r); });
  router.add("GET", "/v1/chat/memory", Access::workspace, [&app](Request& r) {
    return Response::json(200, memory_answer(app, r.workspace_id));
  });
  router.add("GET", "/v1/chat/attachments/{id}", Access::workspace,
             [&app](Request& r) { return attachment(app, r); });

  // The routes under /_dev ask for test_control access instead of workspace access and act on the
  // one assistant held by the app.
  router.add("GET", "/_dev/assistant", Access::test_control,
             [&app](Request&) { return Response::json(200, controls_json(app.assistant())); });
  router.add("POST", "/_dev/assistant", Access::test_control, [&app](Request& request) {
    const auto body = read_json_object(request);
    BodyFields fields(body);
    auto latency = fields.integer("latency_ms", true, 0, kMaxAssistantLatencyMs);
    fields.finish();
    // finish() throws when a field was bad or missing, so the value may be dereferenced only after
    // it.
    app.assistant().latency_ms = static_cast<int>(*latency);
    return Response::json(200, controls_json(app.assistant()));
  });
  router.add("POST", "/_dev/assistant/next", Access::test_control, [&app](Request& request) {
    const auto body = read_json_object(request);
    BodyFields fields(body);
    auto text = fields.text("text", true, kMaxChatText);
    fields.finish();
    // Queueing again before the text is used replaces the earlier one.
    app.assistant().next_text = *text;
    return Response::json(200, controls_json(app.assistant()));
  });
}

}  // namespace halcyr
