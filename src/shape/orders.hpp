// bstset-shape --make: command files that add the same values in a chosen
// order (ascending, descending, shuffled, medians first, zigzag) or keep a
// shuffled tree churning with removals and additions, from a seed that
// makes every random one again byte for byte. src/shape/page/orders.js
// makes the same files in the page.
// Part of the one translation unit that src/shape/main.cpp builds.
#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "replay.hpp"
#include "walk.hpp"

namespace shape {
namespace orders {

// Mulberry32: 32 bits of state that step by 0x6d2b79f5, each step mixed
// into one 32-bit number. Small, fast, and exactly the same in JavaScript.
class Generator {
 public:
  explicit Generator(std::uint32_t seed) : state_(seed) {}

  std::uint32_t next() {
    state_ += 0x6d2b79f5U;
    std::uint32_t t = state_;
    t = (t ^ (t >> 15)) * (t | 1U);
    t ^= t + (t ^ (t >> 7)) * (t | 61U);
    return t ^ (t >> 14);
  }

  // A number from 0 to bound - 1, each as likely: draws that fall in the
  // last, incomplete run of `bound` numbers below 2^32 are drawn again.
  std::uint32_t below(std::uint32_t bound) {
    const std::uint64_t span = std::uint64_t{1} << 32;
    const std::uint64_t usable = span - span % bound;
    for (;;) {
      const std::uint32_t drawn = next();
      if (drawn < usable) {
        return drawn % bound;
      }
    }
  }

 private:
  std::uint32_t state_;
};

// Fisher and Yates' shuffle from the end: each place from the last down to
// the second swaps with a place drawn at or below it.
inline void shuffle(std::vector<int>& values, Generator& random) {
  for (std::size_t i = values.size(); i-- > 1;) {
    std::swap(values[i],
              values[random.below(static_cast<std::uint32_t>(i + 1))]);
  }
}

// The median first (the upper one of an even count), then the medians of
// each half, level by level: the order that builds a balanced tree.
inline std::vector<int> mediansFirst(const std::vector<int>& ascending) {
  std::vector<int> out;
  out.reserve(ascending.size());
  std::vector<std::pair<std::size_t, std::size_t>> ranges;  // [from, to)
  ranges.emplace_back(0, ascending.size());
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    const auto [from, to] = ranges[i];
    if (from == to) {
      continue;
    }
    const std::size_t middle = from + (to - from) / 2;
    out.push_back(ascending[middle]);
    ranges.emplace_back(from, middle);
    ranges.emplace_back(middle + 1, to);
  }
  return out;
}

// The smallest left, then the largest left, and so on.
inline std::vector<int> zigzag(const std::vector<int>& ascending) {
  std::vector<int> out;
  out.reserve(ascending.size());
  std::size_t low = 0;
  std::size_t high = ascending.size();
  while (low < high) {
    out.push_back(ascending[low++]);
    if (low < high) {
      out.push_back(ascending[--high]);
    }
  }
  return out;
}

enum class Order { ascending, descending, shuffled, medians, zigzag, churn };

struct OrderEntry {
  Order order;
  std::string_view name;
  bool random;  // takes --seed
};

constexpr OrderEntry orderTable[] = {
    {Order::ascending, "ascending", false},
    {Order::descending, "descending", false},
    {Order::shuffled, "shuffled", true},
    {Order::medians, "medians", false},
    {Order::zigzag, "zigzag", false},
    {Order::churn, "churn", true},
};

inline std::optional<Order> orderNamed(std::string_view name) {
  for (const OrderEntry& entry : orderTable) {
    if (entry.name == name) {
      return entry.order;
    }
  }
  return std::nullopt;
}

inline bool isRandom(Order order) {
  return orderTable[static_cast<std::size_t>(order)].random;
}

// The lines are gathered and written a block at a time; once a write fails,
// written() is false and the writing can stop.
class LineWriter {
 public:
  explicit LineWriter(std::ostream& out) : out_(out) {}
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;
  ~LineWriter() { flush(); }

  void line(std::string_view command, int value) {
    std::array<char, 16> digits{};
    const auto result =
        std::to_chars(digits.data(), digits.data() + digits.size(), value);
    text_ += command;
    text_ += ' ';
    text_.append(digits.data(), result.ptr);
    text_ += '\n';
    if (text_.size() >= block) {
      flush();
    }
  }
  void flush() {
    out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
    text_.clear();
  }
  bool written() const { return !out_.fail(); }

 private:
  static constexpr std::size_t block = 1 << 16;
  std::ostream& out_;
  std::string text_;
};

// Churn: the values shuffled, the first half of them (the larger half of an
// odd count) added, then `pairs` times a DEL of a held value drawn at random
// and an ADD of a value not held drawn at random, which swap places, so
// that the set always holds that half.
inline void writeChurn(std::vector<int> values, Generator& random,
                       unsigned long long pairs, LineWriter& lines) {
  shuffle(values, random);
  const std::size_t held = values.size() - values.size() / 2;
  for (std::size_t i = 0; i < held; ++i) {
    lines.line("ADD", values[i]);
  }
  const auto heldCount = static_cast<std::uint32_t>(held);
  const auto idleCount = static_cast<std::uint32_t>(values.size() - held);
  for (unsigned long long p = 0; p < pairs && lines.written(); ++p) {
    const std::size_t out = random.below(heldCount);
    const std::size_t in = held + random.below(idleCount);
    lines.line("DEL", values[out]);
    lines.line("ADD", values[in]);
    std::swap(values[out], values[in]);
  }
}

// Writes the command file of `ascending` (distinct, ascending) in `order`.
inline void writeOrder(Order order, std::vector<int> ascending,
                       std::uint32_t seed, unsigned long long pairs,
                       std::ostream& out) {
  LineWriter lines(out);
  Generator random(seed);
  if (order == Order::churn) {
    writeChurn(std::move(ascending), random, pairs, lines);
    return;
  }
  std::vector<int> values;
  switch (order) {
    case Order::descending:
      std::reverse(ascending.begin(), ascending.end());
      values = std::move(ascending);
      break;
    case Order::shuffled:
      shuffle(ascending, random);
      values = std::move(ascending);
      break;
    case Order::medians:
      values = mediansFirst(ascending);
      break;
    case Order::zigzag:
      values = zigzag(ascending);
      break;
    default:
      values = std::move(ascending);
  }
  for (std::size_t i = 0; i < values.size() && lines.written(); ++i) {
    lines.line("ADD", values[i]);
  }
}

// 1 .. n.
inline std::vector<int> firstValues(int n) {
  std::vector<int> values(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    values[static_cast<std::size_t>(i)] = i + 1;
  }
  return values;
}

// The distinct values that a run of `commands` leaves in the set, ascending,
// as bstset lists them at its end.
inline std::vector<int> valuesHeldAfter(std::istream& commands,
                                        LineLimit limit) {
  BSTSET set;
  Report report;
  replay(commands, set, report, limit);
  std::vector<int> values;
  walkPreorder(rootOf(set), [&values](const Visit& at) {
    if (at.node->isLeaf()) {
      values.push_back(at.node->value);
    }
  });
  return values;
}

// ---- the command line -------------------------------------------------------

// The options of --make, long ones only: their values lie above every
// character, where no short option is.
constexpr int makeOption = 0x100;
constexpr int seedOption = 0x101;
constexpr int fromOption = 0x102;
constexpr int pairsOption = 0x103;

inline bool isMakeOption(int option) {
  return option >= makeOption && option <= pairsOption;
}

// A whole number in decimal digits (no sign, no space) no larger than
// `most`.
inline std::optional<unsigned long long> parseWhole(std::string_view text,
                                                    unsigned long long most) {
  unsigned long long number = 0;
  const auto result =
      std::from_chars(text.data(), text.data() + text.size(), number);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size() ||
      number > most) {
    return std::nullopt;
  }
  return number;
}

// The orders as a message lists them, "ascending, ... or churn", as it
// lists the formats.
inline std::string orderNames() {
  std::string names;
  for (std::size_t i = 0; i < std::size(orderTable); ++i) {
    if (i > 0) {
      names += i + 1 < std::size(orderTable) ? ", " : " or ";
    }
    names += orderTable[i].name;
  }
  return names;
}

constexpr const char* tooFewForChurn = "churn needs two values at the least";
constexpr unsigned long long mostValues = 2147483647;  // 1 .. INT_MAX
constexpr unsigned long long mostSeed = 4294967295;

// What --make was asked for.
struct MakeRequest {
  std::optional<Order> order;  // none: nothing is made
  std::uint32_t seed = 1;
  bool seedGiven = false;
  std::optional<unsigned long long> pairs;  // churn's; the values' count
  std::optional<std::string> from;          // the values' command file
  int count = 0;                            // 1 .. count, without `from`

  // Takes one of the options of --make, `shown` being its value as messages
  // show it; empty when it is sound, else the reason for the usage error.
  std::string take(int option, std::string_view value,
                   const std::string& shown) {
    const auto quoted = [&shown] { return "'" + shown + "'"; };
    if (option == makeOption) {
      order = orderNamed(value);
      return order ? ""
                   : "unknown order " + quoted() + " (" + orderNames() + ")";
    }
    if (option == seedOption) {
      const auto number = parseWhole(value, mostSeed);
      seed = static_cast<std::uint32_t>(number.value_or(0));
      seedGiven = true;
      return number ? ""
                    : "--seed wants a whole number from 0 to 4294967295, not " +
                          quoted();
    }
    if (option == pairsOption) {
      pairs = parseWhole(value, ~0ULL);
      return pairs ? "" : "--pairs wants a number of pairs, not " + quoted();
    }
    from = std::string(value);
    return "";
  }

  // Checks the request once every option is read, `operands` being the
  // words that follow them and readable(word) a word as messages show it;
  // empty when it is sound.
  template <class Readable>
  std::string finish(const std::vector<std::string_view>& operands,
                     Readable readable) {
    if (!order) {
      return from || seedGiven || pairs
                 ? "--seed, --pairs and --from are for --make"
                 : "";
    }
    if (seedGiven && !isRandom(*order)) {
      return "--seed is for the shuffled and churn orders";
    }
    if (pairs && *order != Order::churn) {
      return "--pairs is for the churn order";
    }
    if (from) {
      return operands.empty() ? "" : "--from gives the values: no N after it";
    }
    if (operands.size() != 1) {
      return operands.empty()
                 ? "--make wants a number of values N, or --from FILE"
                 : "--make wants one number of values";
    }
    const auto n = parseWhole(operands.front(), mostValues);
    if (!n) {
      return "--make wants a number of values from 0 to 2147483647, not '" +
             readable(operands.front()) + "'";
    }
    count = static_cast<int>(*n);
    return tooFew(*n);
  }

  // Churn's pairs need a value held and one not held.
  std::string tooFew(unsigned long long values) const {
    if (order == Order::churn && pairsFor(values) > 0 && values < 2) {
      return tooFewForChurn;
    }
    return "";
  }

  unsigned long long pairsFor(unsigned long long values) const {
    return pairs.value_or(values);
  }
};

}  // namespace orders
}  // namespace shape
