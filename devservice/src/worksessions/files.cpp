/*
 * Reads a worktree for display and stores uploads into it, going to the disk or to git afresh on
 * each call and keeping no state. list_folder and changed_entries both produce WorktreeEntry
 * lists, which page_entries can sort and cut into pages. read_worktree_file loads a bounded part
 * of a file, lets looks_binary judge those bytes and passes the verdict to worktree_content_type.
 * store_upload gets a cleaned name from upload_name and then looks for a free one. Failures to
 * open, write or run git status are thrown as runtime_error.
 */
#include "files.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <stdexcept>

#include "git.h"

namespace halcyr {

namespace fs = std::filesystem;

EntryPage page_entries(std::vector<WorktreeEntry> entries, const std::string& after, std::size_t limit) {
  std::sort(entries.begin(), entries.end(),
            [](const WorktreeEntry& a, const WorktreeEntry& b) { return a.path < b.path; });
  EntryPage page;
  // Looks for the first path greater than `after`, so paging goes on correctly even if that entry
  // has vanished since: after "b", a list of "a" and "c" continues at "c".
  auto it = after.empty() ? entries.begin()
                          : std::upper_bound(entries.begin(), entries.end(), after,
                                             [](const std::string& a, const WorktreeEntry& e) { return a < e.path; });
  for (; it != entries.end() && page.entries.size() < limit; ++it) page.entries.push_back(std::move(*it));
  return page;
}

std::vector<WorktreeEntry> list_folder(const std::string& relative_folder, const fs::path& folder) {
  std::vector<WorktreeEntry> out;
  for (const auto& item : fs::directory_iterator(folder)) {
    const std::string name = item.path().filename().string();
    // Skipped at the root only; an entry of that name in a subfolder is listed.
    if (relative_folder.empty() && name == ".git") continue;
    WorktreeEntry e;
    e.path = relative_folder.empty() ? name : relative_folder + "/" + name;
    std::error_code ec;
    // Does not follow links, so a link to a folder has is_dir false and size 0.
    const auto status = item.symlink_status(ec);
    e.is_dir = fs::is_directory(status);
    if (fs::is_regular_file(status)) e.size_bytes = item.file_size(ec);
    out.push_back(std::move(e));
  }
  return out;
}

std::vector<WorktreeEntry> changed_entries(const fs::path& worktree, const std::string& base) {
  // Keyed by path, which gives one entry per path and lets the working tree, read second,
  // overwrite what the branch says.
  std::map<std::string, std::string> changes;
  const auto committed = run_git({"diff", "--name-status", "-z", "-M", base + "...HEAD"}, worktree);
  // A failing diff is tolerated and leaves just the working tree's changes, whereas a failing
  // status below throws.
  if (committed.exit_code == 0) {
    for (auto& c : parse_name_status(committed.output)) changes[c.path] = c.change;
  }
  const auto status = run_git({"status", "--porcelain=v1", "-z", "--untracked-files=all"}, worktree);
  if (status.exit_code != 0) throw std::runtime_error("git status failed: " + status.output);
  for (auto& c : parse_porcelain_status(status.output)) {
    // A file added on the branch and edited since is still an added file.
    auto it = changes.find(c.path);
    if (it != changes.end() && it->second == "added" && c.change == "modified") continue;
    changes[c.path] = c.change;
  }
  std::vector<WorktreeEntry> out;
  for (auto& [path, change] : changes) {
    WorktreeEntry e{path, false, 0, change};
    std::error_code ec;
    const auto st = fs::symlink_status(worktree / path, ec);
    // A path that no longer exists, or is a link, keeps size 0.
    if (!ec && fs::is_regular_file(st)) e.size_bytes = fs::file_size(worktree / path, ec);
    out.push_back(std::move(e));
  }
  return out;
}

bool looks_binary(std::string_view bytes, bool cut) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == 0) return true;
    // The lead byte's top bits give the character's length: 0xC3 shifted right by 5 is 6, so two
    // bytes. A continuation byte in lead position matches nothing and gives 0.
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0) return true;
    if (i + len > bytes.size()) return !cut;  // a character cut by max_bytes is not a fault
    for (std::size_t k = 1; k < len; ++k) {
      // Each following byte must start with the bits 10, as 0xA9 does.
      if ((static_cast<unsigned char>(bytes[i + k]) >> 6) != 0x2) return true;
    }
    i += len;
  }
  return false;
}

std::string worktree_content_type(const fs::path& file, bool binary) {
  static const std::map<std::string, std::string> text_types = {
      {".md", "text/markdown; charset=utf-8"},   {".html", "text/html; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},       {".js", "application/javascript"},
      {".json", "application/json"},             {".yaml", "application/yaml"},
      {".yml", "application/yaml"},              {".toml", "application/toml"},
      {".xml", "application/xml"},               {".sql", "application/sql"},
      {".sh", "application/x-sh"},               {".svg", "image/svg+xml"},
      {".csv", "text/csv; charset=utf-8"}};
  static const std::map<std::string, std::string> binary_types = {
      {".png", "image/png"},   {".jpg", "image/jpeg"}, {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},   {".webp", "image/webp"}, {".pdf", "application/pdf"},
      {".zip", "application/zip"}};
  std::string ext = file.extension().string();
  // Lowers the case so that ".PNG" matches; taking unsigned char matters because tolower is
  // undefined for negative values.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  // The content decides which table is used, not the extension: a ".md" file with a NUL byte
  // becomes application/octet-stream.
  if (binary) {
    auto it = binary_types.find(ext);
    return it == binary_types.end() ? "application/octet-stream" : it->second;
  }
  auto it = text_types.find(ext);
  return it == text_types.end() ? "text/plain; charset=utf-8" : it->second;
}

FileContent read_worktree_file(const fs::path& file, std::size_t max_bytes) {
  FileContent content;
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + file.string());
  content.size = fs::file_size(file);
  content.bytes.resize(std::min<std::uint64_t>(content.size, max_bytes));
  in.read(content.bytes.data(), static_cast<std::streamsize>(content.bytes.size()));
  // The file may have shrunk since its size was taken, so only the bytes really read are kept.
  content.bytes.resize(static_cast<std::size_t>(in.gcount()));
  // A 10000-byte file read with max_bytes 4096 is truncated, and looks_binary then accepts a
  // character split at the cut.
  content.truncated = content.size > content.bytes.size();
  content.binary = looks_binary(content.bytes, content.truncated);
  content.content_type = worktree_content_type(file, content.binary);
  return content;
}

std::string upload_name(std::string_view sent) {
  // Both separators count, so "docs\a.txt" and "docs/a.txt" each give "a.txt".
  const auto slash = sent.find_last_of("/\\");
  if (slash != std::string_view::npos) sent.remove_prefix(slash + 1);
  std::string name;
  for (char c : sent) {
    const bool keep = std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_' || c == ' ';
    name += keep ? c : '_';
  }
  while (!name.empty() && (name.front() == '.' || name.front() == ' ')) name.erase(0, 1);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.size() > 120) name.resize(120);
  return name.empty() ? "upload" : name;
}

std::string store_upload(const fs::path& worktree, std::string_view sent, const std::string& bytes) {
  const fs::path folder = worktree / "uploads";
  std::error_code ec;
  // uploads/ must be a real folder of the worktree, never a link leading elsewhere.
  if (fs::is_symlink(folder, ec)) throw std::runtime_error("uploads/ is a symbolic link");
  fs::create_directories(folder);
  const std::string name = upload_name(sent);
  const fs::path as_path(name);
  // Only the last extension is split off: a second "report.tar.gz" is stored as "report.tar-1.gz".
  const std::string stem = as_path.stem().string(), ext = as_path.extension().string();
  for (int n = 0; n < 10000; ++n) {
    const std::string candidate = n == 0 ? name : stem + "-" + std::to_string(n) + ext;
    const fs::path target = folder / candidate;
    // Checks the link itself, so a dangling link also counts as taken and is not written through.
    if (fs::exists(fs::symlink_status(target, ec))) continue;
    std::ofstream out(target, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + target.string());
    return "uploads/" + candidate;
  }
  throw std::runtime_error("too many uploads named " + name);
}

}  // namespace halcyr
