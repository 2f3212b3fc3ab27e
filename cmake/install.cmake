# What `cmake --install` puts where, and the Debian package `cpack -G DEB`
# makes of it: both programs, both man pages (with the version in their
# footers, compressed as Debian does) and bstset-shape's bash completion.
# Every destination is relative, so that --prefix, DESTDIR and the package's
# /usr all place the same tree.

# The man pages, read in the checkout as they are, get the version at build
# time (cmake/man_page.cmake).
find_program(BSTSET_GZIP gzip)
mark_as_advanced(BSTSET_GZIP)
set(BSTSET_MAN_DIR ${PROJECT_BINARY_DIR}/man)
set(BSTSET_MAN_PAGES "")
foreach(page bstset bstset-shape)
  set(written ${BSTSET_MAN_DIR}/${page}.1)
  if(BSTSET_GZIP)
    string(APPEND written .gz)
  endif()
  add_custom_command(OUTPUT ${written}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/docs/${page}.1
            -DOUTPUT=${written} -DVERSION=${PROJECT_VERSION} -DGZIP=${BSTSET_GZIP}
            -P ${PROJECT_SOURCE_DIR}/cmake/man_page.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/${page}.1 ${PROJECT_SOURCE_DIR}/cmake/man_page.cmake
    COMMENT "Writing the man page ${page}.1 of version ${PROJECT_VERSION}"
    VERBATIM)
  list(APPEND BSTSET_MAN_PAGES ${written})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${BSTSET_MAN_PAGES})

# Where bash-completion looks for a command's completion: its pkg-config
# file says, for this prefix; without one, where it looks on Debian and
# most others. A place outside the prefix is not taken, as neither a
# --prefix install nor the package could write there.
set(bstset_completions ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
find_program(BSTSET_PKG_CONFIG pkg-config)
mark_as_advanced(BSTSET_PKG_CONFIG)
if(BSTSET_PKG_CONFIG)
  execute_process(
    COMMAND ${BSTSET_PKG_CONFIG} --define-variable=prefix=${CMAKE_INSTALL_PREFIX}
            --variable=completionsdir bash-completion
    OUTPUT_VARIABLE bstset_found OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(bstset_found)
    cmake_path(IS_PREFIX CMAKE_INSTALL_PREFIX "${bstset_found}" NORMALIZE bstset_inside)
    if(bstset_inside)
      cmake_path(RELATIVE_PATH bstset_found BASE_DIRECTORY ${CMAKE_INSTALL_PREFIX}
                 OUTPUT_VARIABLE bstset_completions)
    endif()
  endif()
endif()
set(BSTSET_BASH_COMPLETION_DIR ${bstset_completions} CACHE STRING
  "Where bash-completion finds bstset-shape's completion, under the prefix")

install(TARGETS bstset bstset-shape RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${BSTSET_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/src/shape/bstset-shape.bash
        DESTINATION ${BSTSET_BASH_COMPLETION_DIR} RENAME bstset-shape)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_CONTACT "bstset maintainers <bstset@localhost>" CACHE STRING
  "The package's maintainer, as Name <address>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
# The package's long description, under the summary.
set(CPACK_PACKAGE_DESCRIPTION "bstset reads a file of ADD and DEL commands, applies each to an ordered
multiset of 32-bit integers kept in a leaf-oriented binary search tree that
is never rebalanced, and reports every value's depth and count.
bstset-shape replays the same file and shows the tree it builds: figures,
traces, warnings, drawings in SVG and Graphviz, and a page that steps
through the run in the browser.")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The C++ runtime and libc, as dpkg-shlibdeps finds them in the programs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
