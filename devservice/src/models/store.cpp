#include "store.h"

#include "../crypto.h"

namespace halcyr {

namespace {

using json = nlohmann::json;

constexpr TimeMs kDayMs = 24LL * 60 * 60 * 1000;
constexpr TimeMs kHourMs = 60LL * 60 * 1000;

std::vector<ModelEntry> seed_models() {
  return {
      {"claude-opus-4", "Claude Opus 4", "design_service_decomposition", "flagship · deep reasoning", "Anthropic · Opus", "anthropic", 412},
      {"claude-sonnet-4", "Claude Sonnet 4", "review_code", "flagship · balanced", "Anthropic · Sonnet", "anthropic", 268},
      {"claude-haiku-4", "Claude Haiku 4", "summarize", "fast · cheap summaries", "Anthropic · Haiku", "anthropic", 145},
      {"gpt-5", "GPT-5", "identify_risks", "flagship · broad", "OpenAI · GPT", "openai", 0},
      {"gpt-5-mini", "GPT-5 mini", "extract", "fast · structured output", "OpenAI · GPT", "openai", 0},
      {"gpt-5-nano", "GPT-5 nano", "code_summary", "nano · bulk passes", "OpenAI · GPT", "openai", 0},
      {"o4-mini", "o4-mini", "triage_tickets", "fast · reasoning", "OpenAI · o-series", "openai", 0},
      {"gpt-4.1", "GPT-4.1", "", "legacy · long context", "OpenAI · GPT", "openai", 0},
      {"deepseek-chat", "DeepSeek chat", "extract_facts", "fast · general", "DeepSeek · chat", "deepseek", 0},
      {"gemini-pro", "Gemini Pro", "review_code", "flagship · long context", "Google · Gemini", "google", 0},
      {"gemini-flash", "Gemini Flash", "summarize", "fast · multimodal", "Google · Gemini", "google", 0},
      {"llama-3.3", "Llama 3.3", "extract", "self-hosted · on the runner", "Meta · Llama", std::nullopt, 37},
  };
}

std::string day_of(TimeMs at) { return format_iso8601(at).substr(0, 10); }

// A week of routed calls and terminal sessions ending at `now`, plus one late
// evening the grid does not show.
json hourly_json(TimeMs now) {
  json out = json::array();
  const TimeMs today = now - now % kDayMs;
  for (int back = 6; back >= 0; --back) {
    const TimeMs day = today - back * kDayMs;
    const std::string date = day_of(day);
    for (int hour = 8; hour < 20; ++hour) {
      if (day + hour * kHourMs > now) break;
      const int steps = (back * 5 + hour * 3) % 9;
      const int sessions = (hour % 4 == 1) ? 1 + back % 2 : 0;
      if (steps == 0 && sessions == 0) continue;
      out.push_back({{"day", date}, {"hour", hour}, {"steps", steps}, {"sessions", sessions}});
    }
    if (back == 1) out.push_back({{"day", date}, {"hour", 21}, {"steps", 4}, {"sessions", 1}});
  }
  return out;
}

std::string month_start(TimeMs now) { return format_iso8601(now).substr(0, 8) + "01T00:00:00Z"; }

}  // namespace

WorkspaceModels& ModelStore::of(const std::string& workspace_id) {
  auto it = by_workspace_.find(workspace_id);
  if (it == by_workspace_.end()) {
    WorkspaceModels fresh;
    fresh.models = seed_models();
    fresh.env_keys.insert("anthropic");
    it = by_workspace_.emplace(workspace_id, std::move(fresh)).first;
  }
  return it->second;
}

StoredSecret ModelStore::seal(const KnownProvider& provider, const std::string& key) const {
  return {to_hex(hmac_sha256(secret_, provider.id + "\n" + key)), mask_key(provider, key)};
}

bool ModelStore::connected(const WorkspaceModels& ws, const std::string& provider_id) const {
  if (ws.shared_keys.contains(provider_id) || ws.env_keys.contains(provider_id)) return true;
  for (const auto& a : ws.accounts) {
    if (a.provider_id == provider_id) return true;
  }
  return false;
}

const std::vector<std::string>& vendor_catalog(const std::string& provider_id) {
  static const std::map<std::string, std::vector<std::string>> catalogs = {
      {"anthropic", {"claude-opus-4", "claude-sonnet-4", "claude-haiku-4", "claude-3-7-sonnet"}},
      {"openai", {"gpt-5", "gpt-5-mini", "gpt-5-nano", "o4-mini", "gpt-4.1", "o3", "gpt-4o"}},
      {"deepseek", {"deepseek-chat", "deepseek-reasoner"}},
      {"google", {"gemini-pro", "gemini-flash", "gemini-flash-lite"}},
  };
  static const std::vector<std::string> none;
  auto it = catalogs.find(provider_id);
  return it == catalogs.end() ? none : it->second;
}

json account_json(const ProviderAccountRecord& a, const std::string& sub) {
  return {{"account_id", a.account_id}, {"provider_id", a.provider_id}, {"lane", a.lane},
          {"label", a.label},           {"plan", a.plan},               {"enabled", a.enabled},
          {"priority", a.priority},     {"masked", a.masked},           {"owned", a.owner_sub == sub}};
}

json models_json(const ModelStore& store, const WorkspaceModels& ws, TimeMs now) {
  json models = json::array();
  std::int64_t total = 0;
  for (const auto& m : ws.models) total += m.count;
  for (const auto& m : ws.models) {
    json record = {{"model_id", m.model_id},   {"label", m.label},
                   {"role", m.role},           {"description", m.description},
                   {"vendor_line", m.vendor_line},
                   {"use", {{"count", m.count}, {"share", total > 0 ? static_cast<double>(m.count) / total : 0.0}}}};
    if (!m.provider_id) {
      record["provider_id"] = nullptr;
      record["connection"] = "self-hosted";
      record["key_at"] = "none";
    } else {
      const std::string& p = *m.provider_id;
      record["provider_id"] = p;
      record["connection"] = store.connected(ws, p) ? "connected" : "not connected";
      auto shared = ws.shared_keys.find(p);
      if (shared != ws.shared_keys.end()) {
        record["key_at"] = "keychain";
        record["masked_key"] = shared->second.masked;
      } else {
        record["key_at"] = ws.env_keys.contains(p) ? "env" : "none";
      }
    }
    models.push_back(record);
  }
  json sources = json::array();
  for (const auto& p : known_providers()) {
    sources.push_back({{"provider_id", p.id}, {"connected", store.connected(ws, p.id)}});
  }
  const std::int64_t month_steps = total / 5;
  json allocation = {
      {"total", total},
      {"window_start", format_iso8601(now - 7 * kDayMs)},
      {"spend", {{"total_usd", 18.72}, {"total_steps", total}, {"month_usd", 4.36}, {"month_steps", month_steps}, {"month_start", month_start(now)}}},
      {"hourly", hourly_json(now)},
      {"terminal_sessions", 14},
      {"terminal_window_start", format_iso8601(now - 30 * kDayMs)},
      {"terminal_spend", {{"sessions_priced", 9}, {"sessions_total", 14}, {"total_usd", 6.5}}},
  };
  json subscription = {
      {"available", true},
      {"plan", "max"},
      {"tier_label", "Max"},
      {"price_usd_monthly", 100},
      {"five_hour", {{"utilization", 42.6}, {"resets_at", format_iso8601(now + 95 * 60 * 1000)}}},
      {"seven_day", {{"utilization", 61}, {"resets_at", format_iso8601(now + 3 * kDayMs)}}},
  };
  json paused = json::array();
  for (const auto& p : ws.paused) paused.push_back(p);
  return {{"models", models}, {"sources", sources}, {"allocation", allocation},
          {"subscription", subscription}, {"paused_providers", paused}};
}

}  // namespace halcyr
