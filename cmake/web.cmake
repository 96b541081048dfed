# The browser build: the same modules as the native game, linked into one page (web/shell.html)
# with the browser host, and every file the game reads packed into one preloaded data file.
set(TAVIMO_WEB_OUTPUT_DIR ${CMAKE_BINARY_DIR}/web CACHE PATH "Where the page and its files go")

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
# The sounds ship as .ogg only (stb_vorbis decodes them); the .mp3 twins stay out of the download.
# (SHELL: keeps CMake from merging the repeated option names.)
set(web_data
  # The page's data folder is its root (engine/platform/files): resources, fonts, scenarios.
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/resources@/resources" "SHELL:--exclude-file *.mp3"
  "SHELL:--preload-file ${TAVIMO_FONT_DIR}@/fonts"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/scenarios@/scenarios"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/tests/web/data@/scenarios/web"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/tests/decorating/data/serve_decorate_eat.scn@/scenarios/decorating/serve_decorate_eat.scn")
target_link_options(tavimo PRIVATE ${TAVIMO_WEB_LINK_OPTIONS} -sFETCH=1 -lidbfs.js
  "SHELL:--shell-file ${CMAKE_SOURCE_DIR}/web/shell.html" ${web_data})
set_target_properties(tavimo PROPERTIES OUTPUT_NAME index SUFFIX .html
  RUNTIME_OUTPUT_DIRECTORY ${TAVIMO_WEB_OUTPUT_DIR}
  LINK_DEPENDS "${CMAKE_SOURCE_DIR}/web/shell.html;${CMAKE_SOURCE_DIR}/web/tavimo.js")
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
set_target_properties(tavimo_http_probe PROPERTIES OUTPUT_NAME http_probe SUFFIX .html
  RUNTIME_OUTPUT_DIRECTORY ${TAVIMO_WEB_OUTPUT_DIR}/test)
add_custom_command(TARGET tavimo_http_probe POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/web/tavimo.js ${TAVIMO_WEB_OUTPUT_DIR}/test/tavimo.js)

# Installable and offline: the manifest and its icons beside the page, then (every page of the
# folder built) the offline copy's list and version in sw.js, the loading screen's sizes in
# index.html, and .gz and .br copies for static hosts. A target that adds files the page fetches
# (a data package) is made a dependency of this one.
find_program(TAVIMO_GZIP gzip REQUIRED)
find_program(TAVIMO_BROTLI brotli REQUIRED)
add_custom_target(tavimo_web_offline ALL
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/web/manifest.webmanifest ${TAVIMO_WEB_OUTPUT_DIR}/
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TAVIMO_WEB_OUTPUT_DIR}/icons
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/web/icons/icon-192.png
    ${CMAKE_SOURCE_DIR}/web/icons/icon-512.png ${CMAKE_SOURCE_DIR}/web/icons/icon-maskable-512.png ${TAVIMO_WEB_OUTPUT_DIR}/icons/
  COMMAND ${CMAKE_COMMAND} -DDIR=${TAVIMO_WEB_OUTPUT_DIR} -DSW_TEMPLATE=${CMAKE_SOURCE_DIR}/web/sw.js -DOTHER_PAGES=bare_sdl
    -DGZIP=${TAVIMO_GZIP} -DBROTLI=${TAVIMO_BROTLI} -P ${CMAKE_SOURCE_DIR}/cmake/web_offline.cmake
  VERBATIM)
add_dependencies(tavimo_web_offline tavimo tavimo_bare_sdl tavimo_http_probe)
