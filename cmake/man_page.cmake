# Writes a man page as it is installed: the page of docs/ with the version
# beside the source in its footer (the .TH line's fourth field, "bstset" in
# the checkout), compressed when GZIP names gzip.
#   cmake -DINPUT=PAGE -DOUTPUT=FILE -DVERSION=V [-DGZIP=PATH] -P man_page.cmake
file(READ ${INPUT} page)
string(REGEX REPLACE "^(\\.TH [^ ]+ [0-9]+ [^ ]+) bstset " "\\1 \"bstset ${VERSION}\" "
       versioned "${page}")
if(versioned STREQUAL page)
  message(FATAL_ERROR "${INPUT} does not begin with .TH NAME SECTION DATE bstset")
endif()
if(NOT GZIP)
  file(WRITE ${OUTPUT} "${versioned}")
  return()
endif()
string(REGEX REPLACE "\\.gz$" "" plain ${OUTPUT})
file(WRITE ${plain} "${versioned}")
# -n leaves the name and time out, so that the same page compresses to the
# same bytes; -9 as Debian's policy asks.
execute_process(COMMAND ${GZIP} -9nf ${plain} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip could not compress ${plain}")
endif()
