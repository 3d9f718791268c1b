/*
 * Reads and writes chats, their transcripts and attachments, and the memory that compaction leaves
 * behind. Chat rows are bound to a workspace and an account, while memory and its overview belong
 * to the workspace as a whole. Messages are addressed by session id alone, so callers first get
 * the id from find, list or create. Compaction reads a transcript, replaces or removes it, and
 * saves the merged memory, with the overview rewritten in the same step.
 */
#include "store.h"

#include "../crypto.h"

namespace halcyr {

// rowid breaks ties, so of two chats with the same time the one inserted later comes first.
std::vector<ChatSession> Chats::list() {
  std::vector<ChatSession> out;
  db_.query(
      "SELECT session_id, title, ts FROM chat_sessions WHERE workspace_id = ? AND sub = ?"
      " ORDER BY ts DESC, rowid DESC",
      {workspace_id_, sub_}, [&](const Row& r) {
        out.push_back({r.text(0), r.text(1), r.integer(2)});
      });
  return out;
}

std::optional<ChatSession> Chats::find(const std::string& id) {
  std::optional<ChatSession> out;
  db_.query(
      "SELECT session_id, title, ts FROM chat_sessions WHERE session_id = ? AND workspace_id = ? "
      "AND sub = ?",
      {id, workspace_id_, sub_}, [&](const Row& r) {
        out = ChatSession{r.text(0), r.text(1), r.integer(2)};
      });
  return out;
}

ChatSession Chats::create(const std::string& title, TimeMs ts) {
  // Eight random bytes become 16 hex digits after the prefix.
  ChatSession s{"cs_" + to_hex(random_bytes(8)), title, ts};
  db_.run(
      "INSERT INTO chat_sessions (session_id, workspace_id, sub, title, ts) VALUES (?, ?, ?, ?, ?)",
      {s.id, workspace_id_, sub_, s.title, s.ts});
  return s;
}

// Does not check whose chat it is. The order by id is the order of insertion, which is what makes
// the rows a conversation.
nlohmann::json Chats::messages(const std::string& id) {
  auto out = nlohmann::json::array();
  db_.query("SELECT body FROM chat_messages WHERE session_id = ? ORDER BY id", {id},
            [&](const Row& r) {
              // Parsing is told not to throw; a damaged row gives a discarded value, which is not
              // an object and is skipped, so one bad row does not block the whole chat.
              auto m = nlohmann::json::parse(r.text(0), nullptr, false);
              if (m.is_object()) out.push_back(std::move(m));
            });
  return out;
}

void Chats::append(const std::string& id, const nlohmann::json& message) {
  db_.run("INSERT INTO chat_messages (session_id, body) VALUES (?, ?)", {id, message.dump()});
}

void Chats::replace_messages(const std::string& id, const nlohmann::json& messages) {
  // Delete and re-insert belong together, or a failure between them would lose the transcript.
  // compact already holds a transaction here, so Database::transaction has to allow nesting.
  db_.transaction([&] {
    db_.run("DELETE FROM chat_messages WHERE session_id = ?", {id});
    for (const auto& m : messages) append(id, m);
  });
}

void Chats::touch(const std::string& id, TimeMs ts) {
  db_.run("UPDATE chat_sessions SET ts = ? WHERE session_id = ? AND workspace_id = ? AND sub = ?",
          {ts, id, workspace_id_, sub_});
}

bool Chats::remove(const std::string& id) {
  db_.run("DELETE FROM chat_sessions WHERE session_id = ? AND workspace_id = ? AND sub = ?",
          {id, workspace_id_, sub_});
  // Reads the change count of the delete just above; another statement in between would spoil the
  // answer.
  return db_.changes() > 0;
}

StoredAttachment Chats::add_attachment(const std::string& session_id, const std::string& name,
                                       const std::string& mime, const std::string& bytes,
                                       TimeMs now) {
  // The returned record has empty bytes, since the caller already holds the content; size_bytes is
  // taken from the real length.
  StoredAttachment a{"att_" + to_hex(random_bytes(8)),        name, mime,
                     static_cast<std::int64_t>(bytes.size()), now,  {}};
  db_.run(
      "INSERT INTO chat_attachments (attachment_id, session_id, name, mime, size_bytes, stored_at, "
      "bytes)"
      " VALUES (?, ?, ?, ?, ?, ?, ?)",
      {a.id, session_id, a.name, a.mime, a.size_bytes, a.stored_at, bytes});
  return a;
}

// An attachment row has no owner of its own. The join to its chat supplies workspace and account,
// so an attachment whose chat row is gone is not found either.
std::optional<StoredAttachment> Chats::attachment(const std::string& id) {
  std::optional<StoredAttachment> out;
  db_.query(
      "SELECT a.attachment_id, a.name, a.mime, a.size_bytes, a.stored_at, a.bytes FROM "
      "chat_attachments a"
      " JOIN chat_sessions s ON s.session_id = a.session_id"
      " WHERE a.attachment_id = ? AND s.workspace_id = ? AND s.sub = ?",
      {id, workspace_id_, sub_}, [&](const Row& r) {
        out = StoredAttachment{r.text(0),    r.text(1),    r.text(2),
                               r.integer(3), r.integer(4), r.text(5)};
      });
  return out;
}

Memory ChatMemory::load() {
  Memory memory;
  db_.query(
      "SELECT topic_id, summary, signals, count, chats FROM chat_memory WHERE workspace_id = ?"
      " ORDER BY topic_id",
      {workspace_id_}, [&](const Row& r) {
        MemoryEntry e;
        e.topic_id = r.text(0);
        e.summary = r.text(1);
        // Signals that are not a valid JSON array load as an empty list, and entries that are not
        // strings are dropped; the topic itself survives.
        const auto signals = nlohmann::json::parse(r.text(2), nullptr, false);
        if (signals.is_array()) {
          for (const auto& s : signals) {
            if (s.is_string()) e.signals.push_back(s.get<std::string>());
          }
        }
        e.count = r.integer(3);
        e.chats = r.integer(4);
        // std::move is only a cast here, so topic_id is still intact when it is used as the key.
        memory[e.topic_id] = std::move(e);
      });
  return memory;
}

// Replaces the workspace's whole memory. The argument must therefore be a loaded memory with
// changes merged in, because topics missing from it are deleted.
void ChatMemory::save(const Memory& memory, TimeMs now) {
  db_.transaction([&] {
    db_.run("DELETE FROM chat_memory WHERE workspace_id = ?", {workspace_id_});
    for (const auto& [id, e] : memory) {
      db_.run(
          "INSERT INTO chat_memory (workspace_id, topic_id, summary, signals, count, chats)"
          " VALUES (?, ?, ?, ?, ?, ?)",
          {workspace_id_, id, e.summary, nlohmann::json(e.signals).dump(), e.count, e.chats});
    }
    db_.run("DELETE FROM chat_pictures WHERE workspace_id = ?", {workspace_id_});
    // When the memory yields no text, the old overview stays deleted and picture() returns null.
    if (auto text = picture_text(memory)) {
      db_.run("INSERT INTO chat_pictures (workspace_id, text, built_at) VALUES (?, ?, ?)",
              {workspace_id_, *text, now});
    }
  });
}

nlohmann::json ChatMemory::picture() {
  nlohmann::json out = nullptr;
  db_.query(
      "SELECT p.text, EXISTS (SELECT 1 FROM chat_sessions s WHERE s.workspace_id = p.workspace_id"
      " AND s.ts > p.built_at) FROM chat_pictures p WHERE p.workspace_id = ?",
      {workspace_id_}, [&](const Row& r) {
        out = {{"text", r.text(0)}, {"stale", r.integer(1) != 0}};
      });
  return out;
}

}  // namespace halcyr
