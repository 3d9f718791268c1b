/*
 * Builds the pairing command, leaving the code bare and quoting only the path, where an inner
 * quote closes, escapes and reopens: it's becomes 'it'\''s'.
 */
#include "install_hint.h"

namespace halcyr {

std::string shell_quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::string install_hint(const std::string& code, const std::optional<std::string>& data_path) {
  if (!data_path) return "";
  return "halcyr-devservice pair " + code + " --data " + shell_quote(*data_path);
}

}  // namespace halcyr
