# The replay for the page's editor (src/shape/wasm.cpp), compiled to
# WebAssembly when clang can target wasm32-wasi with libc++ here (Debian:
# clang-14, lld-14, wasi-libc, libc++-14-dev-wasm32, libc++abi-14-dev-wasm32,
# libclang-rt-14-dev-wasm32), then gzipped and in base64, for the page to
# carry inline. Sets SHAPE_MODULE_FOUND and SHAPE_MODULE_BASE64, the file the
# page embeds: empty without the toolchain, and the page then says that
# editing needs the module built. It reads the page data's records from
# SHAPE_RECORD_FILES, written in SHAPE_GENERATED_DIR.
set(SHAPE_MODULE_PACKAGES
  "clang-14 lld-14 wasi-libc libc++-14-dev-wasm32 libc++abi-14-dev-wasm32 libclang-rt-14-dev-wasm32")
set(SHAPE_MODULE_DIR ${PROJECT_BINARY_DIR}/module)
set(SHAPE_MODULE_BASE64 ${SHAPE_MODULE_DIR}/shape.wasm.gz.b64)
file(MAKE_DIRECTORY ${SHAPE_MODULE_DIR})
find_program(SHAPE_WASM_CXX NAMES clang++-14 clang++)
find_program(SHAPE_GZIP gzip)
find_program(SHAPE_BASE64 base64)
set(SHAPE_WASM_FLAGS --target=wasm32-wasi -std=c++17 -Oz -fno-exceptions
    -mexec-model=reactor -DNDEBUG -Wall -Wextra -Wpedantic -Wl,--strip-all)

# Whether the compiler builds and links a C++ module for wasm32-wasi.
set(SHAPE_MODULE_FOUND OFF)
if(SHAPE_WASM_CXX AND SHAPE_GZIP AND SHAPE_BASE64)
  set(probe ${SHAPE_MODULE_DIR}/probe.cpp)
  file(WRITE ${probe} "#include <string>\nextern \"C\" __attribute__((export_name(\"f\"))) int f(int n) { return static_cast<int>(std::to_string(n).size()); }\n")
  execute_process(
    COMMAND ${SHAPE_WASM_CXX} ${SHAPE_WASM_FLAGS} ${probe} -o ${SHAPE_MODULE_DIR}/probe.wasm
    RESULT_VARIABLE probe_status OUTPUT_QUIET ERROR_QUIET)
  if(probe_status EQUAL 0)
    set(SHAPE_MODULE_FOUND ON)
  endif()
endif()

if(SHAPE_MODULE_FOUND)
  set(module ${SHAPE_MODULE_DIR}/shape.wasm)
  set(sources src/shape/wasm.cpp src/shape/replay.hpp src/shape/bstset.hpp
      src/shape/origins.hpp src/shape/events.hpp
      src/shape/recorder.hpp src/shape/page_data.hpp src/shape/piece_writer.hpp
      src/shape/utf8.hpp src/shape/check.hpp src/shape/theory.hpp
      src/shape/walk.hpp src/solution.cpp)
  list(TRANSFORM sources PREPEND ${PROJECT_SOURCE_DIR}/)
  add_custom_command(OUTPUT ${module}
    COMMAND ${SHAPE_WASM_CXX} ${SHAPE_WASM_FLAGS} -I${SHAPE_GENERATED_DIR}
            ${PROJECT_SOURCE_DIR}/src/shape/wasm.cpp -o ${module}
    DEPENDS ${sources} ${SHAPE_RECORD_FILES}
    COMMENT "Compiling the page's replay to WebAssembly"
    VERBATIM)
  add_custom_command(OUTPUT ${SHAPE_MODULE_BASE64}
    COMMAND sh -c "'${SHAPE_GZIP}' -9nc '${module}' | '${SHAPE_BASE64}' -w 76 > '${SHAPE_MODULE_BASE64}'"
    DEPENDS ${module}
    VERBATIM)
  add_custom_target(shape_module DEPENDS ${module})
else()
  message(STATUS "No WebAssembly toolchain: pages are made without their editor's module (install ${SHAPE_MODULE_PACKAGES})")
  # Written only when it held a module, so that configuring again rebuilds
  # nothing.
  if(NOT EXISTS ${SHAPE_MODULE_BASE64})
    file(WRITE ${SHAPE_MODULE_BASE64} "")
  endif()
  file(SIZE ${SHAPE_MODULE_BASE64} held)
  if(NOT held EQUAL 0)
    file(WRITE ${SHAPE_MODULE_BASE64} "")
  endif()
endif()
