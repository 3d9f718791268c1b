// pack_ui: compresses every file of an interface build folder with Brotli into a C++ source that
// defines a static table of (path, compressed bytes), linked into the host.
//
//   pack_ui --root ui/dist --out build/host/packaged_ui.cpp --symbol kestrow_packaged_ui
//           [--quality 0..11] [--depfile FILE]
//
// The symbol is a function
// `kestrow::PackagedTable SYMBOL()`.
#include <brotli/encode.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Entry {
  std::string key;  // "/index.html"
  fs::path file;
  std::string raw;
  std::string compressed;
};

bool readFile(const fs::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  out = buffer.str();
  return static_cast<bool>(in) || in.eof();
}

BrotliEncoderMode modeFor(const std::string& key) {
  auto ends = [&](const char* ext) {
    std::string e(ext);
    return key.size() >= e.size() && key.compare(key.size() - e.size(), e.size(), e) == 0;
  };
  if (ends(".woff") || ends(".woff2") || ends(".ttf")) return BROTLI_MODE_FONT;
  if (ends(".html") || ends(".js") || ends(".css") || ends(".svg") || ends(".json") ||
      ends(".txt") || ends(".map")) {
    return BROTLI_MODE_TEXT;
  }
  return BROTLI_MODE_GENERIC;
}

bool compress(Entry& entry, int quality) {
  std::size_t bound = BrotliEncoderMaxCompressedSize(entry.raw.size());
  if (bound == 0) bound = entry.raw.size() + 1024;
  std::string out(bound, '\0');
  std::size_t size = out.size();
  int lgwin = 22;
  if (BrotliEncoderCompress(quality, lgwin, modeFor(entry.key), entry.raw.size(),
                            reinterpret_cast<const std::uint8_t*>(entry.raw.data()), &size,
                            reinterpret_cast<std::uint8_t*>(out.data())) != BROTLI_TRUE) {
    return false;
  }
  out.resize(size);
  entry.compressed = std::move(out);
  return true;
}

// Bytes as a string literal: printable characters as they are, the rest as three-digit octal
// escapes (which never swallow a following digit).
void writeLiteral(std::ostream& os, const std::string& bytes) {
  std::size_t column = 0;
  os << "\"";
  for (unsigned char c : bytes) {
    if (column >= 100) {
      os << "\"\n    \"";
      column = 0;
    }
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?') {
      os << static_cast<char>(c);
      column += 1;
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      os << buf;
      column += 4;
    }
  }
  os << "\"";
}

std::string escapeKey(const std::string& key) {
  std::string out;
  for (char c : key) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

int usage() {
  std::cerr << "usage: pack_ui --root DIR --out FILE.cpp --symbol NAME [--quality 0..11] "
               "[--depfile FILE]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path root;
  fs::path outPath;
  fs::path depfile;
  std::string symbol;
  int quality = 11;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
    if (arg == "--root") {
      root = next();
    } else if (arg == "--out") {
      outPath = next();
    } else if (arg == "--symbol") {
      symbol = next();
    } else if (arg == "--quality") {
      quality = std::stoi(next());
    } else if (arg == "--depfile") {
      depfile = next();
    } else {
      return usage();
    }
  }
  if (root.empty() || outPath.empty() || symbol.empty() || quality < 0 || quality > 11) {
    return usage();
  }
  std::error_code ec;
  if (!fs::is_directory(root, ec)) {
    std::cerr << "pack_ui: the interface build folder does not exist: " << root << "\n";
    return 1;
  }

  std::vector<Entry> entries;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    std::string rel = fs::relative(it->path(), root).generic_string();
    entries.push_back({"/" + rel, it->path(), {}, {}});
  }
  if (ec) {
    std::cerr << "pack_ui: cannot list " << root << ": " << ec.message() << "\n";
    return 1;
  }
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.key < b.key; });

  for (Entry& e : entries) {
    if (!readFile(e.file, e.raw)) {
      std::cerr << "pack_ui: cannot read " << e.file << "\n";
      return 1;
    }
  }
  // Largest first, spread over the cores.
  std::vector<std::size_t> order(entries.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return entries[a].raw.size() > entries[b].raw.size();
  });
  std::atomic<std::size_t> nextJob{0};
  std::atomic<bool> failed{false};
  unsigned workers = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> threads;
  for (unsigned w = 0; w < workers; ++w) {
    threads.emplace_back([&] {
      for (std::size_t j = nextJob++; j < order.size(); j = nextJob++) {
        if (!compress(entries[order[j]], quality)) failed = true;
      }
    });
  }
  for (auto& t : threads) t.join();
  if (failed) {
    std::cerr << "pack_ui: Brotli compression failed\n";
    return 1;
  }

  std::ostringstream os;
  os << "// Generated by pack_ui from " << fs::absolute(root).generic_string() << ". Do not edit.\n"
     << "#include \"kestrow/packaged_table.h\"\n\nnamespace {\n\n";
  std::size_t rawTotal = 0;
  std::size_t compressedTotal = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    os << "// " << entries[i].key << "\n";
    os << "const unsigned char kFile" << i << "[] =\n    ";
    writeLiteral(os, entries[i].compressed);
    os << ";\n\n";
    rawTotal += entries[i].raw.size();
    compressedTotal += entries[i].compressed.size();
  }
  os << "const kestrow::PackagedFile kFiles[] = {\n";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    os << "    {\"" << escapeKey(entries[i].key) << "\", kFile" << i << ", sizeof(kFile" << i
       << ") - 1, " << entries[i].raw.size() << "u},\n";
  }
  if (entries.empty()) os << "    {nullptr, nullptr, 0, 0},\n";
  os << "};\n\n}  // namespace\n\n"
     << "kestrow::PackagedTable " << symbol << "() { return {kFiles, " << entries.size()
     << "u}; }\n";

  std::string text = os.str();
  if (outPath.has_parent_path()) fs::create_directories(outPath.parent_path(), ec);
  std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    std::cerr << "pack_ui: cannot write " << outPath << "\n";
    return 1;
  }
  if (!depfile.empty()) {
    std::ofstream dep(depfile, std::ios::trunc);
    dep << outPath.generic_string() << ":";
    for (const Entry& e : entries) {
      std::string p = fs::absolute(e.file).generic_string();
      std::string escaped;
      for (char c : p) {
        if (c == ' ' || c == '#') escaped.push_back('\\');
        if (c == '$') escaped.push_back('$');
        escaped.push_back(c);
      }
      dep << " \\\n  " << escaped;
    }
    dep << "\n";
  }
  std::printf("pack_ui: %zu files, %zu bytes, %zu compressed (quality %d) -> %s\n", entries.size(),
              rawTotal, compressedTotal, quality, outPath.c_str());
  return 0;
}
