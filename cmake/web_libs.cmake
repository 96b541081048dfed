# The browser build's libraries, built for wasm by scripts/web_deps.sh (which prints the folder to
# pass as TAVIMO_WEB_CACHE). They stand in for the targets the native build finds on the system,
# so every module links the same names in both builds. libcurl has no place in a page: the net
# module uses the browser's fetch there.
set(TAVIMO_WEB_CACHE "" CACHE PATH "The folder scripts/web_deps.sh printed")
if(NOT EXISTS "${TAVIMO_WEB_CACHE}/done")
  message(FATAL_ERROR "No wasm libraries in '${TAVIMO_WEB_CACHE}': run scripts/web_deps.sh and pass "
                      "-DTAVIMO_WEB_CACHE=<the folder it prints>")
endif()
set(web_root ${TAVIMO_WEB_CACHE}/sysroot)

add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
set_target_properties(PkgConfig::SDL2 PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${web_root}/include/SDL2"
  INTERFACE_LINK_LIBRARIES "${web_root}/lib/libSDL2_ttf.a;${web_root}/lib/libSDL2_mixer.a;${web_root}/lib/libSDL2_image.a;${web_root}/lib/libfreetype.a;${web_root}/lib/libSDL2.a")

add_library(box2d::box2d INTERFACE IMPORTED)
set_target_properties(box2d::box2d PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${web_root}/include"
  INTERFACE_LINK_LIBRARIES "${web_root}/lib/libbox2d.a")

# nlohmann/json is headers only: Debian's, through a folder that holds nothing else of /usr/include.
set(web_json_include ${CMAKE_BINARY_DIR}/web-include)
file(MAKE_DIRECTORY ${web_json_include})
file(CREATE_LINK /usr/include/nlohmann ${web_json_include}/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${web_json_include})

add_library(CURL::libcurl INTERFACE IMPORTED)

# The game reports failures through exceptions, so they must be caught in wasm too.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# Every emscripten step uses the cache's own copy of emscripten's system libraries (writable, so
# a missing variant is built there, never fetched), and Debian's node modules for its JS tools
# (the node on PATH may be another build that does not look in /usr/share/nodejs).
set(web_env ${CMAKE_COMMAND} -E env EM_CACHE=${TAVIMO_WEB_CACHE}/em EM_FROZEN_CACHE= NODE_PATH=/usr/share/nodejs)
list(JOIN web_env " " web_launch)
set_property(GLOBAL PROPERTY RULE_LAUNCH_COMPILE "${web_launch}")
set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK "${web_launch}")
