// bstset-shape's page: one self-contained HTML file that steps through a
// run line by line. The page's HTML, CSS and scripts live in src/shape/page/
// and are built into the program (shape_page.hpp), with the drawing's
// colours and sizes that --format svg shares (drawing.txt) as a style sheet
// and a script of their own; this file fills in the template's holes: the
// title, the page's settings, the styles, the run's data and the scripts.
// Two tables say what fills each: page::sources, one row a file of the page
// (shape_page_source in CMakeLists.txt), and `fills` below for the rest; the
// build refuses a page whose holes and tables disagree.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "drawing.hpp"
#include "page_data_table.hpp"
#include "shape_page.hpp"

namespace shape {
namespace html {

// A script's text ends at the first "</script": cmake/embed_page.cmake
// refuses a page script that holds one (a check here, at compile time, would
// pass clang's step limit for constant evaluation).

// Whether the page carries the editor's replay (built where the WebAssembly
// toolchain is found).
inline bool carriesModule() {
  return std::any_of(std::begin(page::replay_wasm), std::end(page::replay_wasm),
                     [](std::string_view piece) { return !piece.empty(); });
}

// The script sources of the Content-Security-Policy: the page's own
// scripts by their hashes, and the module, compiled from the page's text.
inline void writeScriptSources(std::ostream& out) {
  for (const page::Source& source : page::sources) {
    if (!source.sha256.empty()) {
      out << "'sha256-" << source.sha256 << "' ";
    }
  }
  if (carriesModule()) {
    out << "'wasm-unsafe-eval'";
  }
}

// A page source, written piece by piece.
inline void writePieces(const page::Source& source, std::ostream& out) {
  for (std::size_t i = 0; i < source.pieceCount; ++i) {
    out << source.pieces[i];
  }
}

inline std::string escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

struct Settings {
  std::string title;  // the command file's name
  int levels = drawing::defaultLevels;
  std::string file;  // what the editor needs beside the run's data
  // A second run beside the first: its file's name and its page data.
  std::string secondTitle;
  std::string secondData;
  std::string secondFile;  // as `file`
  // What the plot of several runs holds them against: the expected height
  // of a random order's tree by its leaves (theory::randomHeightTable).
  std::string randomHeights;
  std::string notes;  // one `LINE<TAB>TEXT` a line, as the page reads them
};

// Writes the template from `from` up to the next hole "{{name}}" and
// returns the hole's name, empty at the end.
inline std::string_view copyToHole(std::string_view& rest, std::ostream& out) {
  const std::size_t open = rest.find("{{");
  if (open == std::string_view::npos) {
    out << rest;
    rest = {};
    return {};
  }
  const std::size_t close = rest.find("}}", open);
  out << rest.substr(0, open);
  const std::string_view name = rest.substr(open + 2, close - open - 2);
  rest.remove_prefix(close + 2);
  return name;
}

// What a hole that no page source fills is filled with.
struct Filling {
  const Settings& settings;
  const std::function<void(std::ostream&)>& writeData;  // the run's data
};
struct Fill {
  std::string_view hole;
  void (*write)(const Filling&, std::ostream&);
};
// The holes of page.html that the program fills; page::sources holds the
// others, and each hole the page names is in one table or the other.
constexpr Fill fills[] = {
    {"title", [](const Filling& f,
                 std::ostream& out) { out << escaped(f.settings.title); }},
    {"levels",
     [](const Filling& f, std::ostream& out) { out << f.settings.levels; }},
    {"data", [](const Filling& f, std::ostream& out) { f.writeData(out); }},
    {"file",
     [](const Filling& f, std::ostream& out) { out << f.settings.file; }},
    {"title_2",
     [](const Filling& f, std::ostream& out) {
       out << escaped(f.settings.secondTitle);
     }},
    {"hidden_2",
     [](const Filling& f, std::ostream& out) {
       out << (f.settings.secondData.empty() ? " hidden" : "");
     }},
    {"data_2",
     [](const Filling& f, std::ostream& out) {
       out << (f.settings.secondData.empty() ? std::string(pageDataMagic)
                                             : f.settings.secondData);
     }},
    {"file_2",
     [](const Filling& f, std::ostream& out) { out << f.settings.secondFile; }},
    {"random_heights",
     [](const Filling& f, std::ostream& out) {
       out << f.settings.randomHeights;
     }},
    {"notes", [](const Filling& f,
                 std::ostream& out) { out << escaped(f.settings.notes); }},
    {"script_sources",
     [](const Filling&, std::ostream& out) { writeScriptSources(out); }},
};

constexpr const Fill* fillOf(std::string_view hole) {
  for (const Fill& fill : fills) {
    if (fill.hole == hole) {
      return &fill;
    }
  }
  return nullptr;
}

constexpr const page::Source* sourceOf(std::string_view hole) {
  for (const page::Source& source : page::sources) {
    if (source.hole == hole) {
      return &source;
    }
  }
  return nullptr;
}

// Whether the hole from `open` ("{{") to `close` ("}}") stands alone in its
// script element, as the policy's hash of the script takes it.
constexpr bool standsAlone(std::string_view page, std::size_t open,
                           std::size_t close) {
  constexpr std::string_view before = ">\n";
  constexpr std::string_view after = "\n</script>";
  return open >= before.size() &&
         page.substr(open - before.size(), before.size()) == before &&
         page.substr(close + 2, after.size()) == after;
}

// Whether every flag is set (an index loop: std::all_of is constexpr only
// from C++20).
template <std::size_t count>
constexpr bool allSet(const bool (&flags)[count]) {
  for (std::size_t i = 0; i < count; ++i) {
    if (!flags[i]) {
      return false;
    }
  }
  return true;
}

// Every hole the template names is filled by one table or the other, each
// hole of either table is named, and each script the page runs stands
// alone in its element. One pass over the template: the compiler's
// constant evaluation has a step limit.
constexpr bool holesAgree(std::string_view page) {
  bool filled[std::size(fills)] = {};
  bool sourced[std::size(page::sources)] = {};
  for (std::size_t open = page.find("{{"); open != std::string_view::npos;
       open = page.find("{{", open + 2)) {
    const std::size_t close = page.find("}}", open);
    if (close == std::string_view::npos) {
      return false;
    }
    const std::string_view hole = page.substr(open + 2, close - open - 2);
    if (const Fill* fill = fillOf(hole)) {
      filled[fill - fills] = true;
    } else if (const page::Source* source = sourceOf(hole)) {
      if (!source->sha256.empty() && !standsAlone(page, open, close)) {
        return false;
      }
      sourced[source - page::sources] = true;
    } else {
      return false;
    }
  }
  return allSet(filled) && allSet(sourced);
}

// The template is one piece: holes never straddle two.
static_assert(std::size(page::html) == 1, "page.html is cut in pieces");
static_assert(holesAgree(page::html[0]),
              "page.html and the tables of holes (html::fills, the page's "
              "sources in CMakeLists.txt) disagree");

}  // namespace html

// Writes the page; `writeData(out)` writes the run's data, which goes into
// an element's text and so must hold neither '<' nor '&'.
template <class WriteData>
void writeHtml(const html::Settings& settings, WriteData&& writeData,
               std::ostream& out) {
  const std::function<void(std::ostream&)> data =
      [&writeData](std::ostream& to) {
        std::forward<WriteData>(writeData)(to);
      };
  const html::Filling filling{settings, data};
  std::string_view rest = page::html[0];
  for (;;) {
    const std::string_view hole = html::copyToHole(rest, out);
    if (hole.empty()) {
      break;
    }
    if (const html::Fill* fill = html::fillOf(hole)) {
      fill->write(filling, out);
    } else if (const page::Source* source = html::sourceOf(hole)) {
      html::writePieces(*source, out);
    }
  }
}

}  // namespace shape
