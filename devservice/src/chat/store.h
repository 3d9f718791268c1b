#pragma once
// Chats of one account in one workspace, their transcripts and attachments,
// and the workspace's memory. Messages are stored as their wire JSON, except
// that attachments are kept as references to stored files.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "assistant/compaction.h"
#include "../clock.h"
#include "../store/database.h"

namespace halcyr {

// Attachment bytes are kept this long (by the service clock); then only the name remains.
inline constexpr TimeMs kAttachmentLifetimeMs = 30LL * 24 * 60 * 60 * 1000;

struct ChatSession {
  std::string id;
  std::string title;
  TimeMs ts = 0;
};

struct StoredAttachment {
  std::string id;
  std::string name;
  std::string mime;
  std::int64_t size_bytes = 0;
  TimeMs stored_at = 0;
  std::string bytes;  // filled only by `attachment`
};

class Chats {
 public:
  Chats(Database& db, std::string workspace_id, std::string sub)
      : db_(db), workspace_id_(std::move(workspace_id)), sub_(std::move(sub)) {}

  // Newest activity first.
  std::vector<ChatSession> list();
  std::optional<ChatSession> find(const std::string& id);
  ChatSession create(const std::string& title, TimeMs ts);
  // The stored transcript (attachments as {"attachment_id", "name", "mime", "size_bytes",
  // "stored_at"}).
  nlohmann::json messages(const std::string& id);
  void append(const std::string& id, const nlohmann::json& message);
  void replace_messages(const std::string& id, const nlohmann::json& messages);
  void touch(const std::string& id, TimeMs ts);
  // False when there was no such chat.
  bool remove(const std::string& id);

  StoredAttachment add_attachment(const std::string& session_id, const std::string& name,
                                  const std::string& mime, const std::string& bytes, TimeMs now);
  // With its bytes; none when the chat it belongs to is not this account's in this workspace.
  std::optional<StoredAttachment> attachment(const std::string& id);

 private:
  Database& db_;
  std::string workspace_id_;
  std::string sub_;
};

// The memory of one workspace and its overview.
class ChatMemory {
 public:
  ChatMemory(Database& db, std::string workspace_id)
      : db_(db), workspace_id_(std::move(workspace_id)) {}

  Memory load();
  void save(const Memory& memory, TimeMs now);
  // {"text", "stale"} or null when nothing was folded. Stale when a chat of the
  // workspace saw activity after the overview was written.
  nlohmann::json picture();

 private:
  Database& db_;
  std::string workspace_id_;
};

}  // namespace halcyr
