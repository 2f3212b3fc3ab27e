// Text split into what every kind of output shows as it is and the bytes
// that each escapes in its own way: the JSON of the run log, the page data
// and the file names in messages.
#pragma once

#include <cstddef>
#include <string_view>

namespace shape {

// Length of the valid UTF-8 sequence at the start of `bytes`, 0 if none
// starts there (a stray continuation byte, an overlong form, a surrogate,
// past U+10FFFF or cut short).
inline std::size_t utf8SequenceLength(std::string_view bytes) {
  const auto byte = [&bytes](std::size_t i) {
    return static_cast<unsigned char>(bytes[i]);
  };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80;  // the second byte's range
  unsigned char high = 0xbf;
  if (lead < 0x80) {
    return 1;
  }
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    low = lead == 0xe0 ? 0xa0 : 0x80;
    high = lead == 0xed ? 0x9f : 0xbf;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    low = lead == 0xf0 ? 0x90 : 0x80;
    high = lead == 0xf4 ? 0x8f : 0xbf;
  } else {
    return 0;
  }
  if (bytes.size() < length || byte(1) < low || byte(1) > high) {
    return 0;
  }
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xbf) {
      return 0;
    }
  }
  return length;
}

// Whether a byte is shown as it is in both kinds of text: printable ASCII
// but a quote or a backslash.
inline bool plainAscii(unsigned char byte) {
  return byte >= 0x20 && byte < 0x7f && byte != '"' && byte != '\\';
}

// Calls `plain(std::string_view)` for each run of plain ASCII and for each
// valid UTF-8 sequence of two to four bytes, and `escaped(unsigned code)` for
// every other byte (code: the byte's value): control characters, a quote, a
// backslash, and each byte that is not part of valid UTF-8.
template <class Plain, class Escaped>
void splitText(std::string_view bytes, Plain plain, Escaped escaped) {
  while (!bytes.empty()) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    std::size_t length = utf8SequenceLength(bytes);
    if (length == 0 || (length == 1 && !plainAscii(lead))) {
      escaped(lead);
      bytes.remove_prefix(1);
      continue;
    }
    if (length == 1) {
      while (length < bytes.size() &&
             plainAscii(static_cast<unsigned char>(bytes[length]))) {
        ++length;
      }
    }
    plain(bytes.substr(0, length));
    bytes.remove_prefix(length);
  }
}

}  // namespace shape
