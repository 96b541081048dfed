# Refuses an include that climbs out of its folder, in any spelling: a quoted path is resolved
# from the including file's own folder first, so "../" would reach a module that the layering
# (one include folder per module) keeps out of sight. Also refused: a computed include (a macro
# could spell the same path), so every include names its file from a module's root.
#   cmake -DLIST=<file of paths, one a line> [-DSTAMP=<file touched when all pass>] -P check_includes.cmake
file(STRINGS ${LIST} files)
set(bad "")
foreach(f ${files})
  file(READ ${f} text)
  # Lines joined where a backslash continues them, as the preprocessor joins them.
  string(REPLACE "\\\n" "" text "${text}")
  string(REPLACE ";" "," text "${text}")
  string(REGEX MATCHALL "(^|\n)[ \t]*(#|%:)[ \t]*(include_next|include|import)[^\n]*" directives "${text}")
  foreach(d ${directives})
    string(STRIP "${d}" d)
    string(REGEX REPLACE "^(#|%:)[ \t]*(include_next|include|import)[ \t]*" "" operand "${d}")
    if(NOT operand MATCHES "^(\"[^\"]*\"|<[^>]*>)")
      list(APPEND bad "${f}: computed include: ${d}")
    elseif(CMAKE_MATCH_1 MATCHES "(^[\"<]|[/\\\\])\\.\\.([/\\\\]|[\">]$)")
      list(APPEND bad "${f}: climbs out of its folder: ${d}")
    endif()
  endforeach()
endforeach()
if(bad)
  list(JOIN bad "\n  " text)
  message(FATAL_ERROR "includes must name their file from a module's root:\n  ${text}")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
