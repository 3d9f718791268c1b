#include "catalog.h"

namespace halcyr {

const std::vector<KnownProvider>& known_providers() {
  static const std::vector<KnownProvider> providers = {
      {"anthropic", "Anthropic", "sk-ant-", "max"},
      {"openai", "OpenAI", "sk-", "plus"},
      {"deepseek", "DeepSeek", "sk-", "pro"},
      {"google", "Google", "AIza", "pro"},
  };
  return providers;
}

const KnownProvider* find_provider(std::string_view id) {
  for (const auto& p : known_providers()) {
    if (p.id == id) return &p;
  }
  return nullptr;
}

std::optional<std::string> key_shape_problem(const KnownProvider& provider, std::string_view key) {
  if (!key.starts_with(provider.key_prefix)) {
    return provider.name + " keys start with " + provider.key_prefix;
  }
  if (key.size() < kMinKeyLength) return "the key is too short to be a " + provider.name + " key";
  if (key.size() > kMaxKeyLength) return "the key is longer than any " + provider.name + " key";
  for (unsigned char c : key) {
    if (c <= 0x20 || c >= 0x7f) return "the key holds a character no API key has";
  }
  return std::nullopt;
}

std::string mask_key(const KnownProvider& provider, std::string_view key) {
  const std::string_view tail = key.size() >= 4 ? key.substr(key.size() - 4) : key;
  return provider.key_prefix + "\xE2\x80\xA6" + std::string(tail);
}

}  // namespace halcyr
