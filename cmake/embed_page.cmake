# Turns the page's sources into one C++ header of raw string literals, so
# that bstset-shape carries its page inside the binary.
#   cmake -DOUTPUT=header -DPAGE_DIR=dir -DSOURCES="hole=file=kind;..."
#         -P embed_page.cmake
# PAGE_DIR/page.html, the template, becomes `page::html`; each source
# becomes `constexpr std::string_view hole[]` in namespace shape::page, and
# a row of `page::sources`, the table of the holes that page sources fill
# (see shape_page_source in CMakeLists.txt for the kinds). A file is cut in
# pieces, each after a newline and short enough for every compiler to take
# as one literal; one holding the literal's closing delimiter is refused,
# and so is a script holding "</script". A
# file's path is taken from PAGE_DIR unless it is absolute. A script the
# page runs (kind `script`) has its base64 SHA-256 in its row, of the file
# between two newlines, as the page's Content-Security-Policy names the
# script element that holds it.
include(${CMAKE_CURRENT_LIST_DIR}/base64.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/write_if_changed.cmake)
cmake_policy(SET CMP0057 NEW)  # if(IN_LIST)
set(delimiter "bstset_page")
set(piece_limit 16000)

# Appends to `text` the file at `path` as the array `name` of pieces.
function(append_pieces name path)
  file(READ "${path}" content)
  string(FIND "${content}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "embed_page: ${path} holds the delimiter ${delimiter}")
  endif()
  set(out "constexpr std::string_view ${name}[] = {\n")
  string(LENGTH "${content}" left)
  if(left EQUAL 0)
    string(APPEND out "    \"\",\n")  # an array needs one piece
  endif()
  while(left GREATER 0)
    string(SUBSTRING "${content}" 0 ${piece_limit} piece)
    string(LENGTH "${piece}" length)
    if(length LESS left)
      string(FIND "${piece}" "\n" last_newline REVERSE)
      if(last_newline EQUAL -1)
        message(FATAL_ERROR "embed_page: ${path} has a line of ${piece_limit} bytes or more")
      endif()
      math(EXPR length "${last_newline} + 1")
      string(SUBSTRING "${piece}" 0 ${length} piece)
    endif()
    string(APPEND out "    R\"${delimiter}(${piece})${delimiter}\",\n")
    string(SUBSTRING "${content}" ${length} -1 content)
    math(EXPR left "${left} - ${length}")
  endwhile()
  string(APPEND out "};\n")
  set(text "${text}${out}" PARENT_SCOPE)
endfunction()

set(text "// Written by cmake/embed_page.cmake from src/shape/page/; do not edit.\n")
string(APPEND text "#pragma once\n#include <cstddef>\n#include <iterator>\n")
string(APPEND text "#include <string_view>\nnamespace shape::page {\n")
append_pieces(html "${PAGE_DIR}/page.html")
set(rows "")
set(seen "")
foreach(entry IN LISTS SOURCES)
  if(NOT entry MATCHES "^([a-z][a-z0-9_]*)=([^=]+)=(script|text|)$")
    message(FATAL_ERROR "embed_page: bad entry '${entry}'")
  endif()
  set(name "${CMAKE_MATCH_1}")
  set(path "${PAGE_DIR}/${CMAKE_MATCH_2}")
  if(IS_ABSOLUTE "${CMAKE_MATCH_2}")
    set(path "${CMAKE_MATCH_2}")
  endif()
  set(kind "${CMAKE_MATCH_3}")
  if("${name}" IN_LIST seen OR name STREQUAL "html")
    message(FATAL_ERROR "embed_page: the hole ${name} is filled twice")
  endif()
  list(APPEND seen "${name}")
  append_pieces(${name} "${path}")
  if(NOT kind STREQUAL "")
    # A script's text ends at the first "</script", in any case.
    file(READ "${path}" content)
    string(TOLOWER "${content}" lowered)
    string(FIND "${lowered}" "</script" closing)
    if(NOT closing EQUAL -1)
      message(FATAL_ERROR "embed_page: ${path} holds </script, which would end its script element")
    endif()
  endif()
  set(digest "")
  if(kind STREQUAL "script")
    file(READ "${path}" content)
    string(SHA256 digest "\n${content}\n")
    base64_of_hex("${digest}" digest)
  endif()
  set(in_script false)
  if(NOT kind STREQUAL "")
    set(in_script true)
  endif()
  string(APPEND rows "    {\"${name}\", ${name}, std::size(${name}), ${in_script}, \"${digest}\"},\n")
endforeach()
string(APPEND text [=[
// A hole of page.html that a page source fills.
struct Source {
  std::string_view hole;
  const std::string_view* pieces;
  std::size_t pieceCount;
  bool inScript;            // it stands in a script element
  std::string_view sha256;  // a script the page runs: the policy's hash
};
constexpr Source sources[] = {
]=])
string(APPEND text "${rows}};\n}  // namespace shape::page\n")
write_if_changed("${OUTPUT}" "${text}")
