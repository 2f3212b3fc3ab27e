# Turns the page's sources into one C++ header of raw string literals, so
# that bstset-shape carries its page inside the binary.
#   cmake -DOUTPUT=header -DPAGE_DIR=dir -DSOURCES="name=file;..." -P embed_page.cmake
# Each name becomes `constexpr std::string_view name` in namespace
# shape::page. A file holding the literal's closing delimiter is refused.
set(delimiter "bstset_page")
set(text "// Written by cmake/embed_page.cmake from src/shape/page/; do not edit.\n")
string(APPEND text "#pragma once\n#include <string_view>\nnamespace shape::page {\n")
foreach(entry IN LISTS SOURCES)
  string(REGEX MATCH "^([A-Za-z_]+)=(.*)$" matched "${entry}")
  if(NOT matched)
    message(FATAL_ERROR "embed_page: bad entry '${entry}'")
  endif()
  set(name "${CMAKE_MATCH_1}")
  set(path "${CMAKE_MATCH_2}")
  file(READ "${PAGE_DIR}/${path}" content)
  string(FIND "${content}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "embed_page: ${path} holds the delimiter ${delimiter}")
  endif()
  string(APPEND text
    "constexpr std::string_view ${name} = R\"${delimiter}(${content})${delimiter}\";\n")
endforeach()
string(APPEND text "}  // namespace shape::page\n")
# Rewrite only on change, so that an unchanged page rebuilds nothing.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${text}")
