// bstset-shape's events format: the run log as JSON Lines, one object per
// line of the command file.
#pragma once

#include <array>
#include <charconv>
#include <cstddef>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "events.hpp"
#include "piece_writer.hpp"
#include "recorder.hpp"
#include "utf8.hpp"
#include "waiting_input.hpp"

namespace shape {

// Appends `bytes` as a JSON string.
inline void appendJsonString(std::string& json, std::string_view bytes) {
  json += '"';
  // Sequences handed to the first callback are copied unchanged; codes handed to the second are
  // escaped.
  splitText(
      bytes, [&json](std::string_view sequence) { json += sequence; },
      [&json](unsigned code) {
        constexpr const char* hex = "0123456789abcdef";
        if (code == '"' || code == '\\') {
          json += '\\';
          json += static_cast<char>(code);
        } else if (code == '\t') {
          json += "\\t";
        } else if (code == '\r') {
          json += "\\r";
        } else {
          json += "\\u00";
          json += hex[code >> 4U];
          json += hex[code & 0xfU];
        }
      });
  json += '"';
}

// Appends JSON objects member by member to a string.
class JsonWriter {
 public:
  // Keeps a reference and appends to what the string already holds, so the string must outlive the
  // writer.
  explicit JsonWriter(std::string& text) : text(text) {}

  JsonWriter& open() {
    text += '{';
    first = true;
    return *this;
  }
  // The key goes first because its comma depends on the enclosing object's `first`, which open()
  // then resets for the new object.
  JsonWriter& open(const char* name) {
    key(name);
    return open();
  }
  JsonWriter& close() {
    text += '}';
    // The object just closed was itself a member of the one around it, so whatever follows there
    // needs a comma. This is why a single flag serves nested objects without a stack.
    first = false;
    return *this;
  }
  JsonWriter& number(const char* name, long long value) {
    key(name);
    // The longest long long, the lowest negative one, takes 20 characters, so the conversion can't
    // run out of room.
    std::array<char, 24> digits{};
    const auto result =
        std::to_chars(digits.data(), digits.data() + digits.size(), value);
    text.append(digits.data(), result.ptr);
    return *this;
  }
  JsonWriter& string(const char* name, std::string_view bytes) {
    key(name);
    appendJsonString(text, bytes);
    return *this;
  }
  JsonWriter& word(const char* name, const char* word) {
    return string(name, word);
  }
  JsonWriter& numbers(const char* name,
                      const std::vector<unsigned long long>& values) {
    key(name);
    // The bracket takes the place of the first separator: 3 and 7 give "[3,7]". An empty list
    // would get no opening bracket, so `values` must hold at least one; writeJsonLine checks that
    // before calling.
    char separator = '[';
    for (const unsigned long long value : values) {
      text += separator;
      text += std::to_string(value);
      separator = ',';
    }
    text += ']';
    return *this;
  }
  // There is no counterpart for false: a flag that isn't set is shown by leaving its member out.
  JsonWriter& truth(const char* name) {
    key(name);
    text += "true";
    return *this;
  }

 private:
  std::string& text;
  // True until the current object has its first member; key() reads it to decide on the comma.
  bool first = true;

  void key(const char* name) {
    if (!first) {
      text += ',';
    }
    first = false;
    text += '"';
    // Names are written without escaping, so they must hold no quote, backslash or control
    // character.
    text += name;
    text += "\":";
  }
};

inline void writeChange(const Change& change, JsonWriter& json) {
  // Indexed by the value of Change::Type, so the names must keep that enum's order. The empty one
  // stands for `none`, which writeJsonLine never passes on.
  static constexpr std::array<const char*, 6> typeNames{
      "", "root", "count", "split", "unroot", "lift"};
  json.open("change").word("type", typeNames[change.type]);
  switch (change.type) {
    case Change::count:
      json.number("value", change.value)
          .number("depth", change.depth)
          .number("from", change.from)
          .number("to", change.to);
      break;
    case Change::split:
      json.number("leaf", change.leaf)
          .number("value", change.value)
          .number("key", change.key)
          .number("left", change.left)
          .number("right", change.right)
          .number("depth", change.depth);
      break;
    case Change::lift:
      json.number("value", change.value)
          .number("depth", change.depth)
          .number("parent", change.parent)
          .word("side", change.onLeft ? "left" : "right")
          .open("sibling")
          .word("kind", change.siblingIsLeaf ? "leaf" : "inner")
          .number("value", change.sibling)
          .close();
      // The rewritten key held the lifted leaf's value and takes over the parent's key, so both
      // ends come from fields already used above and only the depth is its own.
      if (change.rewritten) {
        json.open("rewritten")
            .number("depth", change.rewrittenDepth)
            .number("from", change.value)
            .number("to", change.parent)
            .close();
      }
      break;
    default:  // root, unroot
      json.number("value", change.value);
      break;
  }
  json.close();
}

// Appends the line's event as one JSON object.
inline void writeJsonLine(const LineEvent& line, std::string& text) {
  // Indexed by the value of Fate, so the order must match that enum.
  static constexpr std::array<const char*, 3> fateNames{"applied", "rejected",
                                                        "short"};
  JsonWriter json(text);
  json.open()
      .number("line", static_cast<long long>(line.number))
      .string("text", line.text);
  if (line.cut) {
    json.truth("cut");
  }
  json.word("fate", fateNames[static_cast<std::size_t>(line.fate)]);
  // A short line ends after its fate: neither a command nor anything about an operand is written
  // for it.
  if (line.fate != Fate::shortLine) {
    json.string("command", line.command());
    if (line.hasOperand) {
      json.number("operand", line.operand);
    }
    // 0 means that the operand stands on this very line, so the member appears only when it came
    // from another.
    if (line.fromLine != 0) {
      json.number("from_line", static_cast<long long>(line.fromLine));
    }
    if (!line.fromLines.empty()) {
      json.numbers("from_lines", line.fromLines);
    }
    if (line.reason != Reason::none) {
      json.word("reason", reasonNames[static_cast<std::size_t>(line.reason)]);
    }
    if (line.stuck) {
      // The explicit length of 1 is needed since `stopper` is a single char with no terminator;
      // going through string() also escapes it where necessary.
      json.string("stuck", std::string_view(&line.stopper, 1));
    }
    if (line.stuckFromLine != 0) {
      json.number("stuck_from_line",
                  static_cast<long long>(line.stuckFromLine));
    }
  }
  if (line.fate == Fate::applied) {
    if (line.hasReached) {
      json.number("reached", line.reached);
    }
    // These three are written for every applied line, even when the tree stayed as it was; a depth
    // that was never set shows as -1.
    json.number("depth_before", line.depthBefore)
        .number("depth", line.depth)
        .number("count", line.count);
    if (line.change.type != Change::none) {
      writeChange(line.change, json);
    }
  }
  json.close();
}

// Writes each event as one line of JSON.
class JsonLinesSink : public PieceWriter {
 public:
  using PieceWriter::PieceWriter;
  void operator()(const LineEvent& line) {
    // Once the writer has stopped, further events are dropped before any formatting, while the
    // replay itself goes on.
    if (!stopped()) {
      writeJsonLine(line, pending);
      pending += '\n';
      // Text may stay in `pending` after this, so whoever owns the sink has to flush it at the
      // end.
      flushWhenFull();
    }
  }
};

// Writes the events of `commands` (up to `limit`) to `out`, each one out
// before the run waits for the next line; a read error is left in
// `commands`' state.
inline void writeEvents(std::istream& commands, LineLimit limit,
                        std::ostream& out) {
  JsonLinesSink sink(out);
  BSTSET set;
  EventRecorder<JsonLinesSink> recorder(set, sink);
  // Every line before a read is done: its event is whole.
  WaitingInput input(commands, [&recorder, &sink, &out] {
    // The order matters: finish() hands the recorder's last event to the sink, the sink passes its
    // pending text to `out`, and `out` empties its own buffer. In another order an event could
    // stay behind while the run waits for input.
    recorder.finish();
    sink.flush();
    out.flush();
  });
  replay(input.stream(), set, recorder, limit);
  // The last event has no later read to push it out, so the recorder and then the sink are emptied
  // once more here.
  recorder.finish();
  sink.flush();
  // The replay reads through the wrapper's stream, so a failure shows there; copying it lets the
  // caller, which checks only `commands`, report it.
  if (readFailed(input.stream())) {
    commands.setstate(std::ios::badbit);
  }
}

}  // namespace shape
