# The browser build: the same modules as the native game, linked into one page (web/shell.html)
# with the browser host; every file the game reads goes into data packages the page fetches
# (web/pack_data.py): the menu's before the first frame, the steps' after it, one density only.
set(TAVIMO_WEB_OUTPUT_DIR ${CMAKE_BINARY_DIR}/web CACHE PATH "Where the page and its files go")
# The one preloaded file of older builds.
file(REMOVE ${TAVIMO_WEB_OUTPUT_DIR}/index.data)

set(TAVIMO_WEB_LINK_OPTIONS
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864 -sTOTAL_STACK=1048576
  -sFORCE_FILESYSTEM=1 -sEXIT_RUNTIME=0 -sMINIFY_HTML=0
  "-sEXPORTED_RUNTIME_METHODS=['FS','UTF8ToString','ccall']"
  # What emscripten's own SDL port would add: SDL's audio resumes its context on the first
  # gesture (browsers start sound only then) and calls back into wasm through dynCall.
  # (Read from a file: the names begin with '$', which the build's shells would expand.)
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/web/sdl_library_funcs.json)

add_executable(tavimo app/main.cpp)
target_compile_options(tavimo PRIVATE ${TAVIMO_WARNINGS})
target_link_libraries(tavimo PRIVATE tavimo_app)

# The fonts cut to the characters the game can show, the languages to come included: Latin
# (with its extensions and combining marks), Greek, Cyrillic, and punctuation, currency and
# letter-like signs. Outlines and hints are kept, so text draws as natively.
find_program(TAVIMO_PYFTSUBSET pyftsubset REQUIRED)
find_program(TAVIMO_PYTHON3 python3 REQUIRED)
set(TAVIMO_WEB_UNICODES "U+0000-036F,U+0370-03FF,U+0400-052F,U+1E00-1EFF,U+2000-206F,U+20A0-20CF,U+2100-214F,U+FFFD")
set(web_fonts_dir ${CMAKE_BINARY_DIR}/web_fonts)
set(web_fonts)
foreach(f DejaVuSans.ttf DejaVuSans-Bold.ttf)
  add_custom_command(OUTPUT ${web_fonts_dir}/${f}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${web_fonts_dir}
    COMMAND ${TAVIMO_PYFTSUBSET} ${TAVIMO_FONT_DIR}/${f} --unicodes=${TAVIMO_WEB_UNICODES}
            --drop-tables+=FFTM --output-file=${web_fonts_dir}/${f}
    DEPENDS ${TAVIMO_FONT_DIR}/${f} VERBATIM)
  list(APPEND web_fonts ${web_fonts_dir}/${f})
endforeach()

# The data packages and their list, packages.json (read by the page and its service worker).
file(GLOB_RECURSE web_data_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/* ${CMAKE_SOURCE_DIR}/scenarios/*
  ${CMAKE_SOURCE_DIR}/tests/web/data/*)
set(web_data_mounts
  # The page's data folder is its root (engine/platform/files): resources, fonts, scenarios.
  ${CMAKE_SOURCE_DIR}/resources@/resources ${web_fonts_dir}@/fonts ${TAVIMO_LOCALE_DIR}@/locale ${CMAKE_SOURCE_DIR}/scenarios@/scenarios
  ${CMAKE_SOURCE_DIR}/tests/web/data@/scenarios/web
  ${CMAKE_SOURCE_DIR}/tests/decorating/data/serve_decorate_eat.scn@/scenarios/decorating/serve_decorate_eat.scn)
add_custom_command(OUTPUT ${TAVIMO_WEB_OUTPUT_DIR}/packages.json
  COMMAND ${TAVIMO_PYTHON3} ${CMAKE_SOURCE_DIR}/web/pack_data.py ${TAVIMO_WEB_OUTPUT_DIR} ${web_data_mounts}
  DEPENDS ${CMAKE_SOURCE_DIR}/web/pack_data.py ${web_fonts} ${web_data_files} ${TAVIMO_MO_FILES}
    ${CMAKE_SOURCE_DIR}/tests/decorating/data/serve_decorate_eat.scn
  VERBATIM)
add_custom_target(tavimo_web_data ALL DEPENDS ${TAVIMO_WEB_OUTPUT_DIR}/packages.json)
add_dependencies(tavimo_web_data tavimo_catalogues)
add_dependencies(tavimo tavimo_web_data)
# The game's shell carries its loading screen's texts in every catalogue's language.
set(game_shell ${CMAKE_BINARY_DIR}/web_shell/shell.html)
add_custom_command(OUTPUT ${game_shell}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/web_shell
  COMMAND ${TAVIMO_PYTHON3} ${CMAKE_SOURCE_DIR}/web/page_texts.py ${CMAKE_SOURCE_DIR}/web/shell.html ${game_shell}
          ${TAVIMO_PO_FILES}
  DEPENDS ${CMAKE_SOURCE_DIR}/web/page_texts.py ${CMAKE_SOURCE_DIR}/web/shell.html ${TAVIMO_PO_FILES} VERBATIM)
add_custom_target(tavimo_web_shell DEPENDS ${game_shell})
add_dependencies(tavimo tavimo_web_shell)
target_link_options(tavimo PRIVATE ${TAVIMO_WEB_LINK_OPTIONS} -sFETCH=1 -lidbfs.js
  "SHELL:--shell-file ${game_shell}" "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/packages.js")
set_target_properties(tavimo PROPERTIES OUTPUT_NAME index SUFFIX .html
  RUNTIME_OUTPUT_DIRECTORY ${TAVIMO_WEB_OUTPUT_DIR}
  LINK_DEPENDS "${game_shell};${CMAKE_SOURCE_DIR}/web/tavimo.js;${CMAKE_SOURCE_DIR}/web/packages.js")
# The page's own script beside it.
add_custom_command(TARGET tavimo POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/web/tavimo.js ${TAVIMO_WEB_OUTPUT_DIR}/tavimo.js)

# The yardstick for the page's start-up: SDL alone presenting one frame, linked the same way.
add_executable(tavimo_bare_sdl web/bare_sdl.cpp)
target_compile_options(tavimo_bare_sdl PRIVATE ${TAVIMO_WARNINGS})
target_link_libraries(tavimo_bare_sdl PRIVATE PkgConfig::SDL2)
target_link_options(tavimo_bare_sdl PRIVATE ${TAVIMO_WEB_LINK_OPTIONS}
  "SHELL:--shell-file ${CMAKE_SOURCE_DIR}/web/shell.html")
set_target_properties(tavimo_bare_sdl PROPERTIES OUTPUT_NAME bare_sdl SUFFIX .html
  RUNTIME_OUTPUT_DIRECTORY ${TAVIMO_WEB_OUTPUT_DIR})

# For the browser tests: the engine's HTTP on the browser's fetch, alone in a page (test/).
add_executable(tavimo_http_probe web/http_probe.cpp)
target_compile_options(tavimo_http_probe PRIVATE ${TAVIMO_WARNINGS})
target_link_libraries(tavimo_http_probe PRIVATE tavimo_engine_net)
target_link_options(tavimo_http_probe PRIVATE ${TAVIMO_WEB_LINK_OPTIONS} -sFETCH=1
  "SHELL:--shell-file ${CMAKE_SOURCE_DIR}/web/shell.html")
# (Linked again when the page's script changes, so its copy beside the probe follows.)
set_target_properties(tavimo_http_probe PROPERTIES OUTPUT_NAME http_probe SUFFIX .html
  RUNTIME_OUTPUT_DIRECTORY ${TAVIMO_WEB_OUTPUT_DIR}/test
  LINK_DEPENDS "${CMAKE_SOURCE_DIR}/web/shell.html;${CMAKE_SOURCE_DIR}/web/tavimo.js")
add_custom_command(TARGET tavimo_http_probe POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/web/tavimo.js ${TAVIMO_WEB_OUTPUT_DIR}/test/tavimo.js)

# Installable and offline: the manifest and its icons beside the page, then (every page of the
# folder built) the offline copy's list and version in sw.js, the loading screen's sizes in
# index.html, and .gz and .br copies for static hosts. The list is the page's own files below and
# the packages packages.json names; a file the page fetches besides those is added here.
find_program(TAVIMO_GZIP gzip REQUIRED)
find_program(TAVIMO_BROTLI brotli REQUIRED)
set(web_icons icons/icon-192.png icons/icon-512.png icons/icon-maskable-512.png)
list(TRANSFORM web_icons PREPEND ${CMAKE_SOURCE_DIR}/web/ OUTPUT_VARIABLE web_icon_sources)
set(web_page_files index.html index.js index.wasm tavimo.js packages.json manifest.webmanifest ${web_icons})
list(JOIN web_page_files "," web_page_files)  # (one argument of the command)
add_custom_target(tavimo_web_offline ALL
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/web/manifest.webmanifest ${TAVIMO_WEB_OUTPUT_DIR}/
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TAVIMO_WEB_OUTPUT_DIR}/icons
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${web_icon_sources} ${TAVIMO_WEB_OUTPUT_DIR}/icons/
  COMMAND ${CMAKE_COMMAND} -DDIR=${TAVIMO_WEB_OUTPUT_DIR} -DSW_TEMPLATE=${CMAKE_SOURCE_DIR}/web/sw.js
    "-DPAGE_FILES=${web_page_files}" -DGZIP=${TAVIMO_GZIP} -DBROTLI=${TAVIMO_BROTLI}
    -P ${CMAKE_SOURCE_DIR}/cmake/web_offline.cmake
  VERBATIM)
add_dependencies(tavimo_web_offline tavimo tavimo_bare_sdl tavimo_http_probe)
