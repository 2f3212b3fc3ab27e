# Turns the page's sources into one C++ header of raw string literals, so
# that bstset-shape carries its page inside the binary.
#   cmake -DOUTPUT=header -DPAGE_DIR=dir -DSOURCES="name=file;..."
#         [-DHASHED="name;..."] -P embed_page.cmake
# Each name becomes `constexpr std::string_view name[]` in namespace
# shape::page: the file in pieces, each cut after a newline and short
# enough for every compiler to take as one literal. A file holding the
# literal's closing delimiter is refused. A file's path is taken from
# PAGE_DIR unless it is absolute. Each name in HASHED also gets
# `name_sha256`, the base64 SHA-256 of the file between two newlines, as the
# page's Content-Security-Policy names the script element that holds it.
include(${CMAKE_CURRENT_LIST_DIR}/base64.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/write_if_changed.cmake)
cmake_policy(SET CMP0057 NEW)  # if(IN_LIST)
set(delimiter "bstset_page")
set(piece_limit 16000)
set(text "// Written by cmake/embed_page.cmake from src/shape/page/; do not edit.\n")
string(APPEND text "#pragma once\n#include <string_view>\nnamespace shape::page {\n")
foreach(entry IN LISTS SOURCES)
  string(REGEX MATCH "^([A-Za-z_]+)=(.*)$" matched "${entry}")
  if(NOT matched)
    message(FATAL_ERROR "embed_page: bad entry '${entry}'")
  endif()
  set(name "${CMAKE_MATCH_1}")
  set(path "${PAGE_DIR}/${CMAKE_MATCH_2}")
  if(IS_ABSOLUTE "${CMAKE_MATCH_2}")
    set(path "${CMAKE_MATCH_2}")
  endif()
  file(READ "${path}" content)
  if("${name}" IN_LIST HASHED)
    string(SHA256 digest "\n${content}\n")
    base64_of_hex("${digest}" digest)
    string(APPEND text "constexpr std::string_view ${name}_sha256 = \"${digest}\";\n")
  endif()
  string(FIND "${content}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "embed_page: ${path} holds the delimiter ${delimiter}")
  endif()
  string(APPEND text "constexpr std::string_view ${name}[] = {\n")
  string(LENGTH "${content}" left)
  if(left EQUAL 0)
    string(APPEND text "    \"\",\n")  # an array needs one piece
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
    string(APPEND text "    R\"${delimiter}(${piece})${delimiter}\",\n")
    string(SUBSTRING "${content}" ${length} -1 content)
    math(EXPR left "${left} - ${length}")
  endwhile()
  string(APPEND text "};\n")
endforeach()
string(APPEND text "}  // namespace shape::page\n")
write_if_changed("${OUTPUT}" "${text}")
