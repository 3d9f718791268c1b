#pragma once
// The command a person runs to pair a machine with this service: the
// devservice's own `pair` command, pointed at the service's data file.
#include <optional>
#include <string>

namespace halcyr {

// "halcyr-devservice pair 7KQ4-M2XD-9HTW --data '/home/ada/x.sqlite3'"; empty for
// a service that keeps its data in memory (no other process can reach it).
std::string install_hint(const std::string& code, const std::optional<std::string>& data_path);

// `text` as one POSIX shell word.
std::string shell_quote(const std::string& text);

}  // namespace halcyr
