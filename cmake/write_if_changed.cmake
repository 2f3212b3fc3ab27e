# write_if_changed(PATH TEXT): writes TEXT to PATH unless PATH holds it
# already, so that what is generated unchanged rebuilds nothing.
function(write_if_changed path text)
  if(EXISTS "${path}")
    file(READ "${path}" old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE "${path}" "${text}")
endfunction()
