// A lecturer's notes on a command file's lines, for the page (--notes). A
// notes file holds one note a line, `LINE<TAB>TEXT`: LINE the number of the
// command file's line it is about, in decimal from 1, and TEXT, in UTF-8,
// whatever follows the first tab. Empty lines are passed over, and a
// byte-order mark at the start and a carriage return before the line feed
// are dropped; a line without a tab, a line number that is not one, an
// empty text, text that is not UTF-8 or holds a control character other
// than a tab, and a second note on one line are refused, and so (once the
// command file is read) is a note on a line past its end.
#pragma once

#include <charconv>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "utf8.hpp"

namespace shape {

// A count in decimal digits, as --after and the notes give lines; one too
// large to count is as good as the largest count, since no file has that
// many lines. None for anything but digits.
inline std::optional<unsigned long long> decimalCount(std::string_view text) {
  if (text.empty() ||
      text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  unsigned long long count = 0;
  const auto result =
      std::from_chars(text.data(), text.data() + text.size(), count);
  if (result.ec == std::errc::result_out_of_range) {
    return std::numeric_limits<unsigned long long>::max();
  }
  return count;
}

namespace notes {

struct Note {
  std::string text;
  unsigned long long at = 0;  // the notes file's line that gives it
};

// The notes by the command file's line they are on.
using Notes = std::map<unsigned long long, Note>;

// Why a notes file is refused: the line of it at fault and the reason.
struct Refusal {
  unsigned long long at = 0;
  std::string reason;
};

struct Read {
  Notes notes;
  std::optional<Refusal> refusal;
};

// A line number as the notes give it, a count from 1.
inline std::optional<unsigned long long> lineNumberOf(std::string_view text) {
  const auto line = decimalCount(text);
  return line == 0ULL ? std::nullopt : line;
}

inline bool isUtf8(std::string_view text) {
  while (!text.empty()) {
    const std::size_t length = utf8SequenceLength(text);
    if (length == 0) {
      return false;
    }
    text.remove_prefix(length);
  }
  return true;
}

// The first control character of a note's text other than a tab, if any:
// the page would turn a carriage return into a line break of the notes and
// drop a NUL, so that it showed another note than the file holds.
inline std::optional<char> controlIn(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\t') || byte == 0x7f) {
      return c;
    }
  }
  return std::nullopt;
}

// How a message shows bytes of the file (escaped for a terminal).
using Readable = std::string (*)(std::string_view);

// Bytes of the file as a message shows them, the first 40 only, so that a
// line of megabytes makes a short message.
inline std::string shownCut(std::string_view bytes, Readable readable) {
  constexpr std::size_t shown = 40;
  return readable(bytes.substr(0, shown)) + (bytes.size() > shown ? "…" : "");
}

// Why one line of a notes file is no note, or empty when it is one.
inline std::string refusalOf(std::string_view line, std::size_t tab,
                             const Notes& notes, Readable readable) {
  if (tab == std::string_view::npos) {
    return "no tab between the line number and the note";
  }
  const std::string_view number = line.substr(0, tab);
  const std::string_view text = line.substr(tab + 1);
  const auto at = lineNumberOf(number);
  if (!at) {
    return "'" + shownCut(number, readable) +
           "' is not a line number (a decimal number from 1)";
  }
  if (*at == std::numeric_limits<unsigned long long>::max()) {
    return "line " + shownCut(number, readable) +
           " is past the end of any command file";
  }
  const std::string onLine = "the note on line " + std::to_string(*at);
  if (text.find_first_not_of(" \t") == std::string_view::npos) {
    return onLine + " is empty";
  }
  if (!isUtf8(text)) {
    return onLine + " is not UTF-8";
  }
  if (const auto control = controlIn(text)) {
    const char shown = *control;
    return onLine + " holds a control character, " +
           readable(std::string_view(&shown, 1));
  }
  if (const auto held = notes.find(*at); held != notes.end()) {
    return "line " + std::to_string(*at) + " has a note already, on line " +
           std::to_string(held->second.at);
  }
  return "";
}

// The notes that `text`, a whole notes file, gives, or why it is refused.
inline Read readNotes(std::string_view text, Readable readable) {
  Read read;
  // An editor that saves UTF-8 with a byte-order mark puts one first.
  constexpr std::string_view byteOrderMark = "\xef\xbb\xbf";
  if (text.substr(0, byteOrderMark.size()) == byteOrderMark) {
    text.remove_prefix(byteOrderMark.size());
  }
  for (unsigned long long at = 1; !text.empty(); ++at) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    if (line.empty()) {
      continue;
    }
    const std::size_t tab = line.find('\t');
    std::string reason = refusalOf(line, tab, read.notes, readable);
    if (!reason.empty()) {
      read.refusal = Refusal{at, std::move(reason)};
      return read;
    }
    read.notes[*lineNumberOf(line.substr(0, tab))] =
        Note{std::string(line.substr(tab + 1)), at};
  }
  return read;
}

// The first note on a line past the last of a file of `lines` lines, named
// as `file`, or past the lines that --after kept of it (`cut`); none when
// every note is on a line of it.
inline std::optional<Refusal> pastTheEnd(const Notes& notes,
                                         unsigned long long lines,
                                         const std::string& file, bool cut) {
  const auto past = notes.upper_bound(lines);
  if (past == notes.end()) {
    return std::nullopt;
  }
  const std::string counted =
      std::to_string(lines) + (lines == 1 ? " line" : " lines");
  return Refusal{
      past->second.at,
      "line " + std::to_string(past->first) + " is past " +
          (cut ? "the " + counted + " of '" + file + "' that --after keeps"
               : "the end of '" + file + "', which has " + counted)};
}

// The notes as the page reads them, one `LINE<TAB>TEXT` a line.
inline std::string pageForm(const Notes& notes) {
  std::string form;
  for (const auto& [line, note] : notes) {
    form += std::to_string(line) + '\t' + note.text + '\n';
  }
  return form;
}

}  // namespace notes
}  // namespace shape
