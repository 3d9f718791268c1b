/*
 * Saves files under cleaned, numbered names without overwriting anything. saveDiagramPng() cleans
 * the name, decodes the payload, asks for the folder and writes through createNumbered();
 * reserveNumbered() makes the empty file for a writer that comes later. Both get their file from
 * openNumbered(), which tries candidate names until one can be created. Errors from these helpers
 * carry just the system's reason, and the callers add the prefix.
 */
#include "kestrow/png_save.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kestrow/base64.h"

namespace kestrow {
namespace {

bool keptInName(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.';
}

std::string osError(int code) {
  return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
}

std::string joinPath(const std::string& dir, const std::string& name) {
  // An empty dir leaves the name relative to the working directory.
  if (dir.empty() || dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

struct NumberedFile {
  int fd;
  std::string path;
};

// Opens a new file under the first free candidate name: the existence test and the creation
// are one step (O_CREAT | O_EXCL), so two writers never share a file.
Expected<NumberedFile> openNumbered(const std::string& dir, const std::string& cleaned,
                                    const FileNaming& naming) {
  // Only EEXIST moves on to the next number. Other failures, such as a missing folder, would
  // repeat for each candidate and so end the search.
  for (unsigned n = 0;; ++n) {
    std::string path = joinPath(dir, candidateName(cleaned, n, naming));
    // O_EXCL also fails on an existing symbolic link, even a dangling one, so the write cannot
    // follow a link to another place.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) return NumberedFile{fd, std::move(path)};
    int code = errno;
    if (code == EEXIST) continue;  // something is there: try the next number
    if (code == EINTR) {
      // Cancels the loop's increment so that the same name is tried again. At n = 0 the unsigned
      // value wraps round and the increment brings it back to 0.
      --n;
      continue;
    }
    return makeError(osError(code));
  }
}

}  // namespace

std::string cleanFileName(std::string_view name, const FileNaming& naming) {
  std::string cleaned;
  for (char c : name) {
    // Slashes are dropped here, so the result is always a single path component: "../my plan.png"
    // becomes "..myplan.png" and, with the outer dots stripped below, "myplan.png".
    if (keptInName(c)) cleaned.push_back(c);
  }
  std::size_t first = cleaned.find_first_not_of('.');
  // Covers both an empty name and one made of dots alone, such as "..", which would otherwise name
  // a folder.
  if (first == std::string::npos) return naming.fallback;
  std::size_t last = cleaned.find_last_not_of('.');
  return cleaned.substr(first, last - first + 1);
}

NameParts splitDiagramName(const std::string& cleaned, const FileNaming& naming) {
  std::size_t dot = cleaned.rfind('.');
  // "a.tar.gz" splits into "a.tar" and "gz", while "plan" takes the default extension.
  if (dot == std::string::npos || dot == 0) return {cleaned, naming.defaultExt};
  return {cleaned.substr(0, dot), cleaned.substr(dot + 1)};
}

std::string candidateName(const std::string& cleaned, unsigned n, const FileNaming& naming) {
  // The cleaned name goes out untouched, without a default extension: "plan" is tried as "plan"
  // first and as "plan (1).png" next.
  if (n == 0) return cleaned;
  NameParts parts = splitDiagramName(cleaned, naming);
  std::string numbered = parts.stem + " (" + std::to_string(n) + ")";
  return parts.ext.empty() ? numbered : numbered + "." + parts.ext;
}

std::string utf8Lossy(std::string_view bytes) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    auto b0 = static_cast<unsigned char>(bytes[i]);
    // Stays 0 for bytes that cannot start a sequence: continuation bytes, 0xC0 and 0xC1, which
    // would only give overlong forms, and those above 0xF4.
    std::size_t len = 0;
    std::uint32_t cp = 0;
    if (b0 < 0x80) {
      out.push_back(static_cast<char>(b0));
      ++i;
      continue;
    }
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      len = 2;
      cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      len = 3;
      cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      len = 4;
      cp = b0 & 0x07;
    }
    // Take the longest valid prefix; an invalid sequence is replaced by one U+FFFD per maximal
    // invalid prefix, as the usual lossy conversion does.
    std::size_t taken = 1;
    bool valid = len != 0;
    for (std::size_t k = 1; valid && k < len; ++k) {
      if (i + k >= bytes.size()) {
        valid = false;
        break;
      }
      auto b = static_cast<unsigned char>(bytes[i + k]);
      unsigned char lo = 0x80;
      unsigned char hi = 0xBF;
      // The second byte has tighter limits after four lead bytes: 0xE0 and 0xF0 exclude overlong
      // forms, 0xED excludes surrogates and 0xF4 excludes values above U+10FFFF.
      if (k == 1) {
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
      }
      if (b < lo || b > hi) {
        valid = false;
        break;
      }
      cp = (cp << 6) | (b & 0x3F);
      taken = k + 1;
    }
    if (valid) {
      out.append(bytes.substr(i, len));
      i += len;
    } else {
      out.append(kReplacement);
      // For E2 82 41 the first two bytes become one U+FFFD and the scan resumes at 41, so the "A"
      // survives.
      i += taken;
    }
  }
  return out;
}

Expected<std::string> createNumbered(const std::string& dir, const std::string& cleaned,
                                     std::span<const std::uint8_t> bytes,
                                     const FileNaming& naming) {
  auto file = openNumbered(dir, cleaned, naming);
  if (!file) return makeError(file.error());
  const int fd = file.value().fd;
  std::size_t written = 0;
  while (written < bytes.size()) {
    // write may accept fewer bytes than asked, so the loop continues from the count reached so
    // far.
    ssize_t w = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (w < 0) {
      if (errno == EINTR) continue;
      // Saved before close, which may change errno.
      int code = errno;
      ::close(fd);
      return makeError(osError(code));
    }
    written += static_cast<std::size_t>(w);
  }
  // Some write errors surface only at close. EINTR is not retried, because on Linux the descriptor
  // is already released by then.
  if (::close(fd) != 0 && errno != EINTR) return makeError(osError(errno));
  return std::move(file.value().path);
}

Expected<std::string> reserveNumbered(const std::string& dir, const std::string& cleaned,
                                      const FileNaming& naming) {
  auto file = openNumbered(dir, cleaned, naming);
  if (!file) return makeError(file.error());
  if (::close(file.value().fd) != 0 && errno != EINTR) {
    // Saved before unlink can change errno; the empty file is removed so that a failed reservation
    // does not occupy the name.
    int code = errno;
    ::unlink(file.value().path.c_str());
    return makeError(osError(code));
  }
  return std::move(file.value().path);
}

Expected<std::string> saveDiagramPng(std::string_view name, std::string_view dataBase64,
                                     const DownloadsDirFn& downloadsDir) {
  std::string cleaned = cleanDiagramName(name);
  // Decoded before the folder is looked up or a file created, so a bad payload leaves nothing on
  // disk.
  auto bytes = decodeBase64Strict(dataBase64);
  if (!bytes) return makeError("invalid png payload: " + bytes.error());
  auto dir = downloadsDir();
  if (!dir) return makeError("no downloads dir: " + dir.error());
  auto path = createNumbered(dir.value(), cleaned, bytes.value());
  if (!path) return makeError("write failed: " + path.error());
  // The result travels back to the page as text, which must be valid UTF-8, while the folder's
  // name may contain other bytes.
  return utf8Lossy(path.value());
}

}  // namespace kestrow
