#include "core/text.hpp"

#include <clocale>
#include <cstdint>
#include <cwctype>

#include <locale.h>

namespace merx::text {
namespace {

bool is_white_space(char32_t c) {
  switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// Decodes one UTF-8 sequence at `pos`; returns its length, 0 when invalid.
std::size_t decode(std::string_view s, std::size_t pos, char32_t& out) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  if (b0 < 0x80) {
    out = b0;
    return 1;
  }
  std::size_t len = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (pos + len > s.size()) return 0;
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + i]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  out = cp;
  return len;
}

}  // namespace

std::string trim(std::string_view input) {
  std::size_t begin = 0;
  while (begin < input.size()) {
    char32_t c = 0;
    const std::size_t len = decode(input, begin, c);
    if (len == 0 || !is_white_space(c)) break;
    begin += len;
  }
  std::size_t end = begin;
  std::size_t pos = begin;
  while (pos < input.size()) {
    char32_t c = 0;
    std::size_t len = decode(input, pos, c);
    if (len == 0) {
      len = 1;
      end = pos + len;
    } else if (!is_white_space(c)) {
      end = pos + len;
    }
    pos += len;
  }
  return std::string(input.substr(begin, end - begin));
}

std::string lossy_utf8(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  std::size_t pos = 0;
  while (pos < input.size()) {
    char32_t c = 0;
    const std::size_t len = decode(input, pos, c);
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      ++pos;
    } else {
      out.append(input.substr(pos, len));
      pos += len;
    }
  }
  return out;
}

std::string ascii_lower(std::string_view input) {
  std::string out(input);
  for (char& ch : out) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return out;
}

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool is_valid_utf8(std::string_view input) {
  std::size_t pos = 0;
  while (pos < input.size()) {
    char32_t c = 0;
    const std::size_t len = decode(input, pos, c);
    if (len == 0) return false;
    pos += len;
  }
  return true;
}

namespace {

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The C.UTF-8 locale carries the Unicode case tables whatever the process locale is.
locale_t unicode_locale() {
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return locale;
}

}  // namespace

std::string unicode_lower(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  const locale_t locale = unicode_locale();
  std::size_t pos = 0;
  while (pos < input.size()) {
    char32_t c = 0;
    const std::size_t len = decode(input, pos, c);
    if (len == 0) {
      out += input[pos++];
      continue;
    }
    if (c < 0x80) {
      out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
    } else if (locale != static_cast<locale_t>(nullptr)) {
      append_utf8(out, static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), locale)));
    } else {
      out.append(input.substr(pos, len));
    }
    pos += len;
  }
  return out;
}

std::string_view utf8_prefix(std::string_view input, std::size_t max_bytes) {
  if (input.size() <= max_bytes) return input;
  std::size_t end = max_bytes;
  // Step back over continuation bytes so a character is never cut in half.
  while (end > 0 && (static_cast<unsigned char>(input[end]) & 0xC0) == 0x80) --end;
  return input.substr(0, end);
}

std::size_t utf8_length(std::string_view input) {
  std::size_t count = 0;
  std::size_t pos = 0;
  while (pos < input.size()) {
    char32_t c = 0;
    const std::size_t len = decode(input, pos, c);
    pos += len == 0 ? 1 : len;
    ++count;
  }
  return count;
}

}  // namespace merx::text
