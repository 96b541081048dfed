# The browser build's tests, where Debian's chromium, node and the npm packages are there
# (scripts/run_tests.sh installs them): the first builds the page with scripts/run_web.sh, the
# second drives it in headless chromium against this build's scenario runner and server.
# The sanitizer and fuzzing builds leave them out: the page is the same for them.
option(TAVIMO_WEB_TESTS "Register the browser tests when chromium and node are there" ON)
find_program(TAVIMO_CHROMIUM chromium)
find_program(TAVIMO_NODE node)
if(TAVIMO_WEB_TESTS AND NOT TAVIMO_SANITIZE AND NOT TAVIMO_FUZZ AND TAVIMO_CHROMIUM AND TAVIMO_NODE
   AND EXISTS ${CMAKE_SOURCE_DIR}/node_modules/playwright-core/package.json)
  add_test(NAME web_build COMMAND ${CMAKE_SOURCE_DIR}/scripts/run_web.sh --build-only)
  set_tests_properties(web_build PROPERTIES FIXTURES_SETUP web_page LABELS web TIMEOUT 2400
    ENVIRONMENT "JOBS=4")
  add_test(NAME web_browser COMMAND ${TAVIMO_NODE} --test ${CMAKE_SOURCE_DIR}/tests/web/)
  set_tests_properties(web_browser PROPERTIES FIXTURES_REQUIRED web_page LABELS web TIMEOUT 900
    ENVIRONMENT "TAVIMO_BINARY_DIR=${CMAKE_BINARY_DIR};TAVIMO_WEB_DIR=${CMAKE_SOURCE_DIR}/build/web;CHROMIUM=${TAVIMO_CHROMIUM}")
endif()
