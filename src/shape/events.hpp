// bstset-shape's run log: what every line of the command file did to the
// tree, one event a line, with enough in each to apply it and to undo it.
// recorder.hpp makes the events; json_lines.hpp writes them as JSON Lines
// (--format events) and page_data.hpp as the compact text that the page
// embeds and page/model.js decodes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "replay.hpp"

namespace shape {

enum class Fate : std::uint8_t { applied, rejected, shortLine };

// Why a line was not carried out. The codes are those of the page data.
enum class Reason : std::uint8_t {
  none,  // the line was not rejected
  unknownCommand,
  noNumber,
  notANumber,
  signOnly,
  outOfRange,
  countFull,
};

constexpr std::array<const char*, 7> reasonNames{"",
                                                 "unknown command",
                                                 "no number",
                                                 "not a number",
                                                 "sign without digit",
                                                 "out of range",
                                                 "count full"};

// How the tree changed; `none` for a line that left it as it was.
struct Change {
  enum Type : std::uint8_t { none, root, count, split, unroot, lift };
  Type type = none;
  int value = 0;  // the leaf the change is about
  int depth = 0;  // where that leaf stood (count, lift) or the split leaf
  // count: the leaf's count before and after
  int from = 0;
  int to = 0;
  // split: leaf `leaf` became inner `key` over `left` and `right`
  int leaf = 0;
  int key = 0;
  int left = 0;
  int right = 0;
  // lift: the parent's key, the side the leaf hung on, the sibling's top,
  // and the key that named the leaf's value, if one was rewritten
  int parent = 0;
  bool onLeft = false;
  bool siblingIsLeaf = false;
  int sibling = 0;
  bool rewritten = false;
  int rewrittenDepth = 0;
};

// One line of the command file and what it did.
struct LineEvent {
  unsigned long long number = 0;
  std::string text;  // at most shownTextLength bytes
  bool cut = false;  // the line goes on past `text`
  Fate fate = Fate::applied;
  bool isAdd = false;
  bool isDel = false;
  bool hasOperand = false;  // ADD and DEL lines echo one
  int operand = 0;
  unsigned long long fromLine = 0;  // 0: the operand is the line's own
  // Every line the operand's digits stand on, when there are two or more.
  std::vector<unsigned long long> fromLines;
  Reason reason = Reason::none;
  bool stuck = false;  // the stream got stuck at this line's extraction
  char stopper = 0;
  unsigned long long stuckFromLine = 0;  // 0: the stopper is on this line
  bool hasReached = false;               // applied on a set that was not empty
  int reached = 0;
  int depthBefore = -1;
  int depth = -1;
  int count = 0;
  Change change;

  std::string_view command() const {
    return std::string_view(text).substr(0, commandLength);
  }
};

}  // namespace shape
