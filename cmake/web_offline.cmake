# Run after the page is built (cmake -P, from web.cmake): DIR is the page's folder. Lists the
# files a visit uses (the page, its scripts, the wasm, every data package, the manifest and its
# icons), writes their decoded sizes into index.html for the loading screen, writes sw.js from
# SW_TEMPLATE with that list and a version hashed from their contents, and writes .gz and .br
# copies of the compressible files beside them for static hosts that serve those.
# OTHER_PAGES: names of other pages that share the folder (their .html, .js, .wasm stay out).
file(GLOB names RELATIVE ${DIR} ${DIR}/*.html ${DIR}/*.js ${DIR}/*.wasm ${DIR}/*.data
  ${DIR}/*.webmanifest ${DIR}/icons/*.png)
list(REMOVE_ITEM names sw.js)
list(FILTER names EXCLUDE REGEX "^(${OTHER_PAGES})\\.")
list(SORT names)

set(sizes "")
foreach(name IN LISTS names)
  if(NOT name MATCHES "\\.html$")
    file(SIZE ${DIR}/${name} size)
    string(APPEND sizes "\"${name}\": ${size}, ")
  endif()
endforeach()
file(READ ${DIR}/index.html html)
string(REGEX REPLACE "/\\*tavimo-sizes\\*/[^}]*" "/*tavimo-sizes*/${sizes}" sized "${html}")
if(NOT sized STREQUAL html)
  file(WRITE ${DIR}/index.html "${sized}")
endif()

set(listed "")
set(all "")
foreach(name IN LISTS names)
  file(SHA256 ${DIR}/${name} sha)
  string(APPEND listed "\n  ['${name}', '${sha}'],")
  string(APPEND all "${name} ${sha}\n")
endforeach()
string(SHA256 version "${all}")
string(SUBSTRING ${version} 0 16 version)
file(READ ${SW_TEMPLATE} sw)
string(REPLACE "@TAVIMO_VERSION@" "${version}" sw "${sw}")
string(REPLACE "@TAVIMO_FILES@" "[${listed}\n]" sw "${sw}")
file(WRITE ${DIR}/sw.js.new "${sw}")
file(COPY_FILE ${DIR}/sw.js.new ${DIR}/sw.js ONLY_IF_DIFFERENT)
file(REMOVE ${DIR}/sw.js.new)

# Every page of the folder, not only the game's; a copy is remade only when its file is newer.
file(GLOB_RECURSE packed RELATIVE ${DIR} ${DIR}/*.html ${DIR}/*.js ${DIR}/*.wasm ${DIR}/*.data
  ${DIR}/*.webmanifest)
foreach(name IN LISTS packed)
  set(f ${DIR}/${name})
  # (Written through stdout, so a copy is newer than its file; IS_NEWER_THAN is true for equal times.)
  foreach(kind gz br)
    if(NOT EXISTS ${f}.${kind} OR ${f} IS_NEWER_THAN ${f}.${kind})
      if(kind STREQUAL gz)
        set(tool ${GZIP} -9 -n -c ${f})
      else()
        set(tool ${BROTLI} -q 11 -c ${f})
      endif()
      execute_process(COMMAND ${tool} OUTPUT_FILE ${f}.${kind}.new RESULT_VARIABLE rc)
      if(rc)
        file(REMOVE ${f}.${kind}.new)
        message(FATAL_ERROR "${tool}: failed")
      endif()
      file(RENAME ${f}.${kind}.new ${f}.${kind})
    endif()
  endforeach()
endforeach()
