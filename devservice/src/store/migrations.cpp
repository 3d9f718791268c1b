/*
 * Holds the database schema as a list of numbered steps and brings a database up to the newest
 * one. migrate() reads the highest version recorded in schema_version, refuses a database that is
 * ahead of the list, then runs each later step in its own transaction together with the row that
 * records it. A database therefore always sits at a whole step, and running migrate() again on a
 * current one applies nothing.
 */
#include "migrations.h"

namespace halcyr {

// Workspaces are the root of most data: deleting one cascades to its memberships, packets, chats,
// invites, logo and paired machines. Deleting a user cascades to memberships and chat sessions,
// but packets name their principals as plain text and stay. The cascades work only because
// Database switches foreign keys on for its connection. Sign-in codes refer to no user, so a code
// can be pending for an address without an account.
const std::vector<Migration>& migrations() {
  // Keep versions ascending, since migrate() takes the last entry as the newest. Gaps are fine, as
  // from 4 to 7, but a step later added as 5 or 6 would be skipped by a database already at 7, so
  // new steps go at the end with a higher number. Do not edit a step that has been applied
  // anywhere: databases past it never run it again. Columns added to an existing table, as in step
  // 4, must be nullable or have a default, because old rows have no value for them.
  static const std::vector<Migration> steps = {
      {1,
       {
           "CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
           "CREATE TABLE users ("
           " sub TEXT PRIMARY KEY,"
           " email TEXT NOT NULL UNIQUE,"
           " first_name TEXT NOT NULL DEFAULT '',"
           " last_name TEXT NOT NULL DEFAULT '',"
           " role TEXT NOT NULL DEFAULT '',"
           " email_verified INTEGER NOT NULL DEFAULT 0,"
           " created_at INTEGER NOT NULL)",
           "CREATE TABLE signin_codes ("
           " email TEXT PRIMARY KEY,"
           " code_hash TEXT NOT NULL,"
           " expires_at INTEGER NOT NULL,"
           " failed_attempts INTEGER NOT NULL DEFAULT 0)",
           "CREATE TABLE revoked_tokens (jti TEXT PRIMARY KEY, expires_at INTEGER NOT NULL)",
           "CREATE TABLE workspaces ("
           " workspace_id TEXT PRIMARY KEY,"
           " name TEXT NOT NULL,"
           " created_at INTEGER NOT NULL)",
           "CREATE TABLE memberships ("
           " id INTEGER PRIMARY KEY AUTOINCREMENT,"
           " workspace_id TEXT NOT NULL REFERENCES workspaces(workspace_id) ON DELETE CASCADE,"
           " sub TEXT NOT NULL REFERENCES users(sub) ON DELETE CASCADE,"
           " role TEXT NOT NULL CHECK (role IN ('owner', 'admin', 'member', 'viewer')),"
           " UNIQUE (workspace_id, sub))",
           "CREATE INDEX memberships_by_sub ON memberships(sub, id)",
           "CREATE TABLE handoff_packets ("
           " packet_id TEXT PRIMARY KEY,"
           " workspace_id TEXT NOT NULL REFERENCES workspaces(workspace_id) ON DELETE CASCADE,"
           " sender_principal_id TEXT NOT NULL,"
           " recipient_principal_id TEXT NOT NULL,"
           " status TEXT NOT NULL,"
           " title TEXT NOT NULL,"
           " summary TEXT NOT NULL,"
           " seed_body TEXT NOT NULL,"
           " seed_body_sha256 TEXT NOT NULL,"
           " created_at INTEGER NOT NULL)",
           "CREATE INDEX handoff_by_recipient ON handoff_packets(recipient_principal_id, "
           "created_at)",
       }},
      {2,
       {
           "CREATE TABLE chat_sessions ("
           " session_id TEXT PRIMARY KEY,"
           " workspace_id TEXT NOT NULL REFERENCES workspaces(workspace_id) ON DELETE CASCADE,"
           " sub TEXT NOT NULL REFERENCES users(sub) ON DELETE CASCADE,"
           " title TEXT NOT NULL,"
           " ts INTEGER NOT NULL)",
           "CREATE INDEX chat_sessions_by_owner ON chat_sessions(workspace_id, sub, ts)",
           "CREATE TABLE chat_messages ("
           " id INTEGER PRIMARY KEY AUTOINCREMENT,"
           " session_id TEXT NOT NULL REFERENCES chat_sessions(session_id) ON DELETE CASCADE,"
           " body TEXT NOT NULL)",
           "CREATE INDEX chat_messages_by_session ON chat_messages(session_id, id)",
           "CREATE TABLE chat_attachments ("
           " attachment_id TEXT PRIMARY KEY,"
           " session_id TEXT NOT NULL REFERENCES chat_sessions(session_id) ON DELETE CASCADE,"
           " name TEXT NOT NULL,"
           " mime TEXT NOT NULL,"
           " size_bytes INTEGER NOT NULL,"
           " stored_at INTEGER NOT NULL,"
           " bytes BLOB NOT NULL)",
           "CREATE INDEX chat_attachments_by_session ON chat_attachments(session_id)",
           "CREATE TABLE chat_memory ("
           " workspace_id TEXT NOT NULL REFERENCES workspaces(workspace_id) ON DELETE CASCADE,"
           " topic_id TEXT NOT NULL,"
           " summary TEXT NOT NULL,"
           " signals TEXT NOT NULL,"
           " count INTEGER NOT NULL,"
           " chats INTEGER NOT NULL,"
           " PRIMARY KEY (workspace_id, topic_id))",
           "CREATE TABLE chat_pictures ("
           " workspace_id TEXT PRIMARY KEY REFERENCES workspaces(workspace_id) ON DELETE CASCADE,"
           " text TEXT NOT NULL,"
           " built_at INTEGER NOT NULL)",
       }},
      {3,
       {
           "CREATE TABLE workspace_invites ("
           " invite_id TEXT PRIMARY KEY,"
           " workspace_id TEXT NOT NULL REFERENCES workspaces(workspace_id) ON DELETE CASCADE,"
           " token_hash TEXT NOT NULL UNIQUE,"
           " email TEXT NOT NULL DEFAULT '',"
           " role TEXT NOT NULL CHECK (role IN ('admin', 'member', 'viewer')),"
           " invited_by TEXT NOT NULL,"
           " created_at INTEGER NOT NULL,"
           " expires_at INTEGER NOT NULL,"
           " used_at INTEGER,"
           " used_by TEXT)",
           "CREATE INDEX workspace_invites_by_workspace ON workspace_invites(workspace_id, "
           "created_at)",
           "CREATE TABLE workspace_logos ("
           " workspace_id TEXT PRIMARY KEY REFERENCES workspaces(workspace_id) ON DELETE CASCADE,"
           " mime TEXT NOT NULL,"
           " data_base64 TEXT NOT NULL,"
           " updated_at INTEGER NOT NULL)",
       }},
      {4,
       {
           // Hand-off packets remember the run they came from and how they were settled.
           "ALTER TABLE handoff_packets ADD COLUMN source_run_id TEXT",
           "ALTER TABLE handoff_packets ADD COLUMN target_run_id TEXT",
           "ALTER TABLE handoff_packets ADD COLUMN handled_at INTEGER",
       }},
      {7,
       {
           // Paired machines. `code_hash` holds the hash of a pending machine's
           // one-time code (never the code) and is cleared once spent or revoked.
           "CREATE TABLE host_agents ("
           " host_agent_id TEXT PRIMARY KEY,"
           " workspace_id TEXT NOT NULL REFERENCES workspaces(workspace_id) ON DELETE CASCADE,"
           " display_name TEXT NOT NULL,"
           " state TEXT NOT NULL CHECK (state IN ('pending', 'active', 'revoked')),"
           " presence TEXT NOT NULL CHECK (presence IN ('online', 'offline', 'sleeping')),"
           " code_hash TEXT UNIQUE,"
           " pairing_expires_at INTEGER,"
           " platform TEXT,"
           " agent_version TEXT,"
           " last_seen_at INTEGER,"
           " created_at INTEGER NOT NULL,"
           " created_by TEXT NOT NULL,"
           " revoked_at INTEGER,"
           " revoked_reason TEXT,"
           " capabilities TEXT)",
           "CREATE INDEX host_agents_by_workspace ON host_agents(workspace_id, created_at)",
       }},
  };
  return steps;
}

int migrate(Database& db, const std::vector<Migration>& steps) {
  // Must exist before the version is read, so it is created outside the numbered steps.
  db.run("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
  int current = 0;
  // Each applied step leaves its own row, so the highest counts; on a new database MAX gives NULL,
  // which becomes 0 and lets every step run.
  db.query("SELECT COALESCE(MAX(version), 0) FROM schema_version", {},
           [&](const Row& row) { current = static_cast<int>(row.integer(0)); });
  const int newest = steps.empty() ? 0 : steps.back().version;
  // Checked before any step runs, so a refused database keeps its schema and data as they were.
  if (current > newest) {
    throw DatabaseError("the database has schema version " + std::to_string(current) +
                        ", newer than this build knows (" + std::to_string(newest) +
                        "); use a newer halcyr-devservice or another --data file");
  }
  for (const auto& step : steps) {
    // For a database at 2, steps 1 and 2 are passed over and 3, 4 and 7 run.
    if (step.version <= current) continue;
    // SQLite can roll back schema changes too. If a statement in step 4 fails, its earlier columns
    // and its version row go with it, steps up to 3 stay committed, and the next start resumes at
    // 4.
    db.transaction([&] {
      // Each string must hold a single statement, because preparing compiles only the first one in
      // a text, and it can have no placeholders, since no values are passed.
      for (const auto& sql : step.statements) db.run(sql);
      db.run("INSERT INTO schema_version (version) VALUES (?)", {std::int64_t{step.version}});
    });
    current = step.version;
  }
  return current;
}

}  // namespace halcyr
