/*
 * Turns arbitrary text into a single file name or folder name. sanitize_filename works in a fixed
 * order: forbidden bytes become "-", broken UTF-8 is repaired, the ends are trimmed, device names
 * get a suffix, and the length is cut first by characters and then by bytes. sanitize_path_segment
 * is stricter and keeps only a small ASCII set. The functions share no state.
 */
#include "files/file_names.hpp"

#include "core/text.hpp"

#include <array>

namespace merx::files {
namespace {

// An extension longer than this is not worth keeping at the cost of the name itself.
constexpr std::size_t kMaxKeptExtensionBytes = 32;

// Testing single bytes is sound in UTF-8: the bytes of a multi-byte character are all 0x80 or
// above and match nothing here.
bool is_replaced_ascii(unsigned char byte) {
  switch (byte) {
    case '"':
    case '*':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '\\':
    case '|':
      return true;
    default:
      return byte < 0x20 || byte == 0x7F;
  }
}

std::string trim_char(std::string_view text, char ch) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && text[begin] == ch) ++begin;
  while (end > begin && text[end - 1] == ch) --end;
  return std::string(text.substr(begin, end - begin));
}

// Only the part before the first dot counts, in any letter case: "con.txt" and "Lpt1" are
// reserved, while "COM0" and "console" are not.
bool is_reserved_device_name(std::string_view name) {
  const std::size_t dot = name.find('.');
  std::string base = text::ascii_lower(text::trim(name.substr(0, dot)));
  for (char& ch : base) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
  static const std::array<std::string_view, 4> plain = {"CON", "PRN", "AUX", "NUL"};
  for (const auto reserved : plain) {
    if (base == reserved) return true;
  }
  if (base.size() == 4 && (text::starts_with(base, "COM") || text::starts_with(base, "LPT"))) {
    return base[3] >= '1' && base[3] <= '9';
  }
  return false;
}

// Reads each character's length from its lead byte, so the text must be valid UTF-8, which the
// caller gets from lossy_utf8. The final min keeps a character cut short at the end from running
// past the text.
std::string first_chars(std::string_view text, std::size_t count) {
  std::size_t pos = 0;
  for (std::size_t i = 0; i < count && pos < text.size(); ++i) {
    std::size_t len = 1;
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte >= 0xF0) {
      len = 4;
    } else if (byte >= 0xE0) {
      len = 3;
    } else if (byte >= 0xC0) {
      len = 2;
    }
    pos += len;
  }
  return std::string(text.substr(0, std::min(pos, text.size())));
}

}  // namespace

std::string fit_file_name_bytes(std::string_view name, std::size_t max_bytes) {
  if (name.size() <= max_bytes) return std::string(name);
  const std::size_t dot = name.rfind('.');
  // A dot in first place starts a hidden name, not an extension.
  if (dot != std::string_view::npos && dot > 0) {
    const std::string_view extension = name.substr(dot + 1);
    if (!extension.empty() && extension.size() <= kMaxKeptExtensionBytes) {
      // The extension and its dot are paid for first: with 251 bytes and "png", the stem gets 247.
      // max_bytes must therefore be at least 33, enough for the longest kept extension and the
      // dot.
      const std::string_view stem = text::utf8_prefix(name.substr(0, dot), max_bytes - extension.size() - 1);
      if (!stem.empty()) return std::string(stem) + "." + std::string(extension);
    }
  }
  return std::string(text::utf8_prefix(name, max_bytes));
}

std::string sanitize_filename(std::string_view name) {
  std::string replaced;
  replaced.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    if (is_replaced_ascii(byte)) {
      replaced += '-';
    } else if (byte == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(name[i + 1]) <= 0x9F) {
      replaced += '-';  // U+0080..U+009F
      ++i;
    } else {
      replaced += static_cast<char>(byte);
    }
  }
  std::string trimmed = text::trim(text::lossy_utf8(replaced));
  trimmed = text::trim(trim_char(trimmed, '.'));
  // Nothing usable is left of names such as "..." or blanks, yet the caller needs a name.
  if (trimmed.empty()) return "asset.bin";

  std::string answer;
  if (is_reserved_device_name(trimmed)) {
    const std::size_t dot = trimmed.rfind('.');
    if (dot != std::string::npos && dot != 0 && dot != trimmed.size() - 1) {
      // The suffix goes before the extension, so the file type survives: "con.txt" becomes
      // "con-file.txt", and a bare "nul" becomes "nul-file".
      answer = trimmed.substr(0, dot) + "-file." + trimmed.substr(dot + 1);
    } else {
      answer = trimmed + "-file";
    }
  } else {
    answer = first_chars(trimmed, kMaxSanitizedNameChars);
  }
  // The character limit alone is not enough: 180 characters of three bytes each make 540 bytes.
  return fit_file_name_bytes(answer, kMaxSanitizedNameBytes);
}

std::string sanitize_path_segment(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Every byte of a multi-byte character is outside the allowed set; one character becomes one "-".
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const bool keep = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                      byte == '_' || byte == '-';
    if (keep) {
      out += static_cast<char>(byte);
    } else if ((byte & 0xC0) != 0x80) {
      out += '-';
    }
  }
  // With dots replaced as well, "../x" becomes "---x" and then "x".
  return trim_char(out, '-');
}

}  // namespace merx::files
