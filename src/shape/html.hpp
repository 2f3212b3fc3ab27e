// bstset-shape's page: one self-contained HTML file that steps through a
// run line by line. The page's HTML, CSS and scripts live in src/shape/page/
// and are built into the program (shape_page.hpp), with the drawing's
// colours and sizes that --format svg shares (drawing.txt) as a style sheet
// and a script of their own; this file fills in the template's holes: the
// title, the page's settings, the styles, the run's data and the scripts.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "drawing.hpp"
#include "page_data.hpp"
#include "shape_page.hpp"

namespace shape {
namespace html {

// A script's text ends at the first "</script"; the page's own scripts must
// not hold one. The pieces are cut after newlines, so no "</script" spans
// two of them.
template <std::size_t pieces>
constexpr bool safeInScript(const std::string_view (&script)[pieces]) {
  // An index loop: std::all_of is constexpr only from C++20.
  for (std::size_t i = 0; i < pieces; ++i) {
    if (script[i].find("</script") != std::string_view::npos ||
        script[i].find("</SCRIPT") != std::string_view::npos) {
      return false;
    }
  }
  return true;
}
// One assertion a script: clang's constant evaluation has a step limit for
// each, which the scripts together pass.
static_assert(safeInScript(page::drawing_js), "drawing.js holds </script");
static_assert(safeInScript(page::model_js), "model.js holds </script");
static_assert(safeInScript(page::motion_js), "motion.js holds </script");
static_assert(safeInScript(page::address_js), "address.js holds </script");
static_assert(safeInScript(page::view_js), "view.js holds </script");
static_assert(safeInScript(page::editor_js), "editor.js holds </script");
static_assert(safeInScript(page::worker_js), "worker.js holds </script");

// Whether the page carries the editor's replay (built where the WebAssembly
// toolchain is found).
inline bool carriesModule() {
  return std::any_of(std::begin(page::replay_wasm), std::end(page::replay_wasm),
                     [](std::string_view piece) { return !piece.empty(); });
}

// The script sources of the Content-Security-Policy: the page's own
// scripts by their hashes, and the module, compiled from the page's text.
inline void writeScriptSources(std::ostream& out) {
  for (const std::string_view hash :
       {page::drawing_js_sha256, page::model_js_sha256, page::motion_js_sha256,
        page::address_js_sha256, page::view_js_sha256,
        page::editor_js_sha256}) {
    out << "'sha256-" << hash << "' ";
  }
  if (carriesModule()) {
    out << "'wasm-unsafe-eval'";
  }
}

// A page source, written piece by piece.
template <std::size_t pieces>
void writePieces(const std::string_view (&source)[pieces], std::ostream& out) {
  for (const std::string_view piece : source) {
    out << piece;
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

// Fills a hole of the editor's: its scripts and module, what it needs of
// the files, the second run, and the scripts the policy allows.
inline void writeEditorHole(std::string_view hole, const Settings& settings,
                            std::ostream& out) {
  if (hole == "editor_js") {
    writePieces(page::editor_js, out);
  } else if (hole == "worker_js") {
    writePieces(page::worker_js, out);
  } else if (hole == "replay_wasm") {
    writePieces(page::replay_wasm, out);
  } else if (hole == "title_2") {
    out << escaped(settings.secondTitle);
  } else if (hole == "hidden_2") {
    out << (settings.secondData.empty() ? " hidden" : "");
  } else if (hole == "data_2") {
    out << (settings.secondData.empty() ? std::string(pageDataMagic)
                                        : settings.secondData);
  } else if (hole == "file_2") {
    out << settings.secondFile;
  } else if (hole == "file") {
    out << settings.file;
  } else if (hole == "script_sources") {
    writeScriptSources(out);
  }
}

}  // namespace html

// Writes the page; `writeData(out)` writes the run's data, which goes into
// an element's text and so must hold neither '<' nor '&'.
template <class WriteData>
void writeHtml(const html::Settings& settings, WriteData&& writeData,
               std::ostream& out) {
  // The template is one piece: holes never straddle two.
  static_assert(std::size(page::html) == 1, "page.html is cut in pieces");
  std::string_view rest = page::html[0];
  for (;;) {
    const std::string_view hole = html::copyToHole(rest, out);
    if (hole.empty()) {
      break;
    }
    if (hole == "title") {
      out << html::escaped(settings.title);
    } else if (hole == "levels") {
      out << settings.levels;
    } else if (hole == "drawing_css") {
      html::writePieces(page::drawing_css, out);
    } else if (hole == "css") {
      html::writePieces(page::css, out);
    } else if (hole == "drawing_js") {
      html::writePieces(page::drawing_js, out);
    } else if (hole == "data") {
      std::forward<WriteData>(writeData)(out);
    } else if (hole == "model_js") {
      html::writePieces(page::model_js, out);
    } else if (hole == "motion_js") {
      html::writePieces(page::motion_js, out);
    } else if (hole == "address_js") {
      html::writePieces(page::address_js, out);
    } else if (hole == "view_js") {
      html::writePieces(page::view_js, out);
    } else {
      html::writeEditorHole(hole, settings, out);
    }
  }
}

}  // namespace shape
