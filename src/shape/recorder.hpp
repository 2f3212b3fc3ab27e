// The recorder: a report for the run loop that turns every line of the
// command file into the LineEvent of events.hpp.
#pragma once

#include <istream>
#include <ostream>
#include <vector>

#include "events.hpp"
#include "replay.hpp"

namespace shape {

// A report for the run loop that turns every line into a LineEvent and hands it
// to `sink(const LineEvent&)` once the line is done, so nothing but the
// current line is held. The tree as it was before a command is read in
// `echo`, which runs before the command is applied; what the command did is
// read from the tree in `applied`.
template <class Sink>
class EventRecorder : public Report {
 public:
  // Where each operand came from, for from_line and the reasons.
  using Origins = RecordedOrigins;

  EventRecorder(const BSTSET& set, Sink& sink) : set(set), sink(sink) {}

  void skipped(const TracedLine& seen) {
    start(seen);
    line.fate = Fate::shortLine;
  }
  void echo(const TracedLine& seen, int operand) {
    start(seen);
    line.hasOperand = true;
    line.operand = operand;
    const unsigned long long from = operandLine(seen);
    line.fromLine = from == seen.number ? 0 : from;
    line.fromLines = operandLines;
    lookBefore(operand);
  }
  void applied(const TracedLine& /*seen*/, const BSTSET& /*set*/, int operand) {
    line.fate = Fate::applied;
    line.hasReached = before.leaf != nullptr;
    line.reached = before.leafValue;
    line.depthBefore = before.holds ? before.leafDepth : -1;
    // What bstset's queries answer: the set keeps them from the route the
    // command took, so they cost no route of their own.
    line.depth = set[operand];
    line.count = set(operand);
    line.change = line.isAdd ? addition(operand, line.depth, line.count)
                             : removal(operand, line.count);
  }
  void rejected(const TracedLine& seen, int /*operand*/) {
    if (seen.command == Command::other) {
      start(seen);
      const unsigned long long from = operandLine(seen);
      // Another command takes a number too: say so when it was an earlier
      // line's.
      const bool tookNumber = seen.extraction == Extraction::number ||
                              seen.extraction == Extraction::outOfRange;
      line.fromLine = tookNumber && from != seen.number ? from : 0;
      if (tookNumber) {
        line.fromLines = operandLines;
      }
      line.reason = Reason::unknownCommand;
    } else {
      line.reason = reasonFor(seen.extraction);
    }
    line.fate = Fate::rejected;
  }
  void stuck(const TracedLine& seen, char stopper) {
    line.stuck = true;
    line.stopper = stopper;
    // Where the stopper stands: the text this line's extraction met, or,
    // after a number, the text it left.
    const TextPosition& at =
        seen.extraction == Extraction::notANumber ? seen.origin : seen.leftover;
    line.stuckFromLine = at.line != seen.number ? at.line : 0;
  }
  bool stopped() const { return sink.stopped(); }

  // Hands on the last line; call once runLines has returned.
  void finish() {
    if (open) {
      sink(line);
      open = false;
    }
  }

 private:
  // What a command's route reached before the command.
  struct Before {
    BSTSET::Node* leaf = nullptr;  // null: the set was empty
    int leafValue = 0;
    int leafDepth = 0;
    bool holds = false;  // the leaf holds the operand
    int count = 0;
    // When it holds it, the leaf's parent and sibling and the inner node
    // keyed with the operand, all read before a removal takes them away.
    BSTSET::Node* parent = nullptr;
    int parentKey = 0;
    bool onLeft = false;
    bool siblingIsLeaf = false;
    int sibling = 0;
    BSTSET::Node* keyed = nullptr;
    int keyedDepth = 0;
  };

  const BSTSET& set;
  Sink& sink;
  LineEvent line;
  bool open = false;
  Before before;
  // The line whose text gave the operand its value, 0 when none did (its
  // first value, or 0 set by a failed extraction).
  unsigned long long operandFrom = 0;
  // The lines its digits stand on, when they are more than one.
  std::vector<unsigned long long> operandLines;

  // After each extraction: the line the operand's value now comes from. An
  // extraction that found nothing leaves the value, and where it came from,
  // as they were.
  unsigned long long operandLine(const TracedLine& seen) {
    switch (seen.extraction) {
      case Extraction::number:
      case Extraction::outOfRange:
        operandFrom = seen.origin.line;
        operandLines.clear();
        if (seen.spans->size() > 1) {
          for (const TextSpan& span : *seen.spans) {
            operandLines.push_back(span.line);
          }
        }
        break;
      case Extraction::nothing:
        break;
      default:  // the operand became 0
        operandFrom = 0;
        operandLines.clear();
        break;
    }
    return operandFrom;
  }

  // Why an ADD or DEL line was rejected: its extraction failed, or it read
  // a number that the set already holds as often as it can count.
  static Reason reasonFor(Extraction extraction) {
    switch (extraction) {
      case Extraction::number:
        return Reason::countFull;
      case Extraction::nothing:
        return Reason::noNumber;
      case Extraction::notANumber:
        return Reason::notANumber;
      case Extraction::signOnly:
        return Reason::signOnly;
      default:
        return Reason::outOfRange;
    }
  }

  void start(const TracedLine& seen) {
    finish();
    line = LineEvent();
    line.number = seen.number;
    line.text = seen.text->substr(0, shownTextLength);
    line.cut = seen.textCut || seen.text->size() > shownTextLength;
    line.isAdd = seen.command == Command::add;
    line.isDel = seen.command == Command::del;
    before = Before();
    open = true;
  }

  void lookBefore(int v) {
    before.leaf = set.routeEnd(v, before.leafDepth);
    if (before.leaf == nullptr) {
      return;
    }
    before.leafValue = before.leaf->value;
    before.holds = before.leafValue == v;
    before.count = before.leaf->count();
    before.parent = before.leaf->parent;
    if (!before.holds || before.parent == nullptr) {
      return;
    }
    before.parentKey = before.parent->value;
    before.onLeft = before.parent->left == before.leaf;
    BSTSET::Node* sibling =
        before.onLeft ? before.parent->right : before.parent->left;
    before.siblingIsLeaf = sibling->isLeaf();
    before.sibling = sibling->value;
    // Only the removal of a left child's last occurrence rewrites a key
    // other than its parent's: only then is it worth a route of its own.
    if (line.isDel && before.count == 1 && before.onLeft) {
      before.keyed = set.innerWithKey(v, before.keyedDepth);
    }
  }

  // An addition of v, whose leaf is now at `depth` holding it `count` times.
  Change addition(int v, int depth, int count) const {
    Change change;
    change.value = v;
    if (before.leaf == nullptr) {
      change.type = Change::root;
      return change;
    }
    if (before.holds) {
      change.type = Change::count;
      change.depth = depth;
      change.from = before.count;
      change.to = count;
      return change;
    }
    // The leaf reached stays, one level down, below the new inner node.
    const BSTSET::Node* inner = before.leaf->parent;
    change.type = Change::split;
    change.depth = before.leafDepth;
    change.leaf = before.leafValue;
    change.key = inner->value;
    change.left = inner->left->value;
    change.right = inner->right->value;
    return change;
  }

  // A removal of v, which the set now holds `count` times.
  Change removal(int v, int count) const {
    Change change;
    change.value = v;
    if (!before.holds) {
      return change;  // nothing held v
    }
    change.depth = before.leafDepth;
    if (before.count > 1) {
      change.type = Change::count;
      change.from = before.count;
      change.to = count;
      return change;
    }
    if (before.parent == nullptr) {
      change.type = Change::unroot;
      return change;
    }
    change.type = Change::lift;
    change.parent = before.parentKey;
    change.onLeft = before.onLeft;
    change.siblingIsLeaf = before.siblingIsLeaf;
    change.sibling = before.sibling;
    // The key that named v leaves the tree when it was the parent's.
    change.rewritten = before.keyed != nullptr && before.keyed != before.parent;
    if (change.rewritten) {
      change.rewrittenDepth = before.keyedDepth;
    }
    return change;
  }
};

// Replays `commands` up to `limit`, handing every line's event to `sink`.
template <class Sink>
void recordEvents(std::istream& commands, LineLimit limit, Sink& sink) {
  BSTSET set;
  EventRecorder<Sink> recorder(set, sink);
  replay(commands, set, recorder, limit);
  recorder.finish();
}

// Replays `commands` up to `limit` into a TextSink (a PieceWriter that takes
// events) writing to `out`.
template <class TextSink>
void writeRecorded(std::istream& commands, LineLimit limit, std::ostream& out) {
  TextSink sink(out);
  recordEvents(commands, limit, sink);
  sink.flush();
}

}  // namespace shape
