/*
 * Writes events and comments as text/event-stream, where a blank line ends each one, and reads
 * back the id a client resumes from.
 */
#include "sse.h"

namespace halcyr {

std::string sse_event(std::string_view type, std::int64_t id, std::string_view data,
                      std::string_view eol) {
  std::string out;
  if (id >= 0) {
    out += "id: ";
    out += std::to_string(id);
    out += eol;
  }
  out += "event: ";
  out += type;
  out += eol;
  // Runs at least once, so empty data still gives one data line, and "a\n" gives two, the second
  // empty.
  while (true) {
    const auto lf = data.find('\n');
    auto line = data.substr(0, lf);
    // Drops the CR of a CRLF in the data, so that line ends come only from `eol`.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out += "data: ";
    out += line;
    out += eol;
    if (lf == std::string_view::npos) break;
    data.remove_prefix(lf + 1);
  }
  out += eol;
  return out;
}

std::string sse_comment(std::string_view text, std::string_view eol) {
  std::string out;
  while (true) {
    const auto lf = text.find('\n');
    out += ": ";
    out += text.substr(0, lf);
    out += eol;
    if (lf == std::string_view::npos) break;
    text.remove_prefix(lf + 1);
  }
  out += eol;
  return out;
}

std::optional<std::int64_t> parse_last_event_id(std::string_view header) {
  while (!header.empty() && (header.front() == ' ' || header.front() == '\t')) header.remove_prefix(1);
  while (!header.empty() && (header.back() == ' ' || header.back() == '\t')) header.remove_suffix(1);
  if (header.empty()) return 0;
  // Eighteen digits stay below the 64-bit maximum of about 9.2e18, so the sum below cannot
  // overflow.
  if (header.size() > 18) return std::nullopt;
  std::int64_t value = 0;
  for (char c : header) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::vector<std::string> cut_pieces(std::string_view text, std::size_t width) {
  std::vector<std::string> out;
  if (width == 0) width = 1;
  std::string piece;
  for (std::size_t i = 0; i < text.size(); ++i) {
    piece += text[i];
    // Forces a cut after the CR: "a\r\nb" with width 10 gives "a\r" and "\nb".
    const bool cr_before_lf = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
    if (piece.size() >= width || cr_before_lf) {
      out.push_back(std::move(piece));
      piece.clear();
    }
  }
  if (!piece.empty()) out.push_back(std::move(piece));
  return out;
}

}  // namespace halcyr
