# The catalogues: each po/<language>.po compiled (and checked) into the data folder's
# locale/<language>.mo, which the game reads in the window and the page alike; adding a language
# is adding its .po file. The desktop entry and the metainfo get every language's texts.
find_program(TAVIMO_MSGFMT msgfmt REQUIRED)
file(GLOB TAVIMO_PO_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/po/*.po)
set(TAVIMO_LOCALE_DIR ${TAVIMO_DATA_DIR}/locale)
set(TAVIMO_LANGUAGES)
set(TAVIMO_MO_FILES)
foreach(po ${TAVIMO_PO_FILES})
  get_filename_component(lang ${po} NAME_WE)
  list(APPEND TAVIMO_LANGUAGES ${lang})
  add_custom_command(OUTPUT ${TAVIMO_LOCALE_DIR}/${lang}.mo
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TAVIMO_LOCALE_DIR}
    COMMAND ${TAVIMO_MSGFMT} --check -o ${TAVIMO_LOCALE_DIR}/${lang}.mo ${po}
    DEPENDS ${po} VERBATIM)
  list(APPEND TAVIMO_MO_FILES ${TAVIMO_LOCALE_DIR}/${lang}.mo)
endforeach()
add_custom_target(tavimo_catalogues ALL DEPENDS ${TAVIMO_MO_FILES})

# The desktop entry and the metainfo with every language's texts: msgfmt's bulk mode reads a
# folder's LINGUAS and .po files, written here from the catalogues found.
set(TAVIMO_APP_ID com.mirovak.tavimo)
set(TAVIMO_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)
set(bulk_dir ${CMAKE_BINARY_DIR}/po_bulk)
file(REMOVE_RECURSE ${bulk_dir})
file(MAKE_DIRECTORY ${bulk_dir})
string(REPLACE ";" "\n" linguas "${TAVIMO_LANGUAGES}")
file(WRITE ${bulk_dir}/LINGUAS "${linguas}\n")
foreach(po ${TAVIMO_PO_FILES})
  get_filename_component(name ${po} NAME)
  file(CREATE_LINK ${po} ${bulk_dir}/${name} SYMBOLIC)
endforeach()
set(desktop_in ${CMAKE_SOURCE_DIR}/packaging/${TAVIMO_APP_ID}.desktop.in)
set(metainfo_in ${CMAKE_SOURCE_DIR}/packaging/${TAVIMO_APP_ID}.metainfo.xml.in)
set(TAVIMO_DESKTOP_FILE ${TAVIMO_PACKAGING_OUT}/${TAVIMO_APP_ID}.desktop)
set(TAVIMO_METAINFO_FILE ${TAVIMO_PACKAGING_OUT}/${TAVIMO_APP_ID}.metainfo.xml)
add_custom_command(OUTPUT ${TAVIMO_DESKTOP_FILE} ${TAVIMO_METAINFO_FILE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TAVIMO_PACKAGING_OUT}
  COMMAND ${TAVIMO_MSGFMT} --desktop --template=${desktop_in} -d ${bulk_dir} -o ${TAVIMO_DESKTOP_FILE}
  COMMAND ${TAVIMO_MSGFMT} --xml --template=${metainfo_in} -d ${bulk_dir} -o ${TAVIMO_METAINFO_FILE}
  DEPENDS ${desktop_in} ${metainfo_in} ${TAVIMO_PO_FILES} VERBATIM)
add_custom_target(tavimo_desktop_files ALL DEPENDS ${TAVIMO_DESKTOP_FILE} ${TAVIMO_METAINFO_FILE})

# The catalogues themselves: each passes msgfmt --check and translates every message of the
# template (none missing, none fuzzy), and the template lists what the sources mark.
if(NOT EMSCRIPTEN)
  find_program(TAVIMO_MSGCMP msgcmp REQUIRED)
  foreach(po ${TAVIMO_PO_FILES})
    get_filename_component(lang ${po} NAME_WE)
    add_test(NAME catalogue_check_${lang} COMMAND ${TAVIMO_MSGFMT} --check -o /dev/null ${po})
    add_test(NAME catalogue_complete_${lang} COMMAND ${TAVIMO_MSGCMP} ${po} ${CMAKE_SOURCE_DIR}/po/tavimo.pot)
  endforeach()
  # The same messages both ways (their places in the sources may move).
  add_test(NAME catalogue_template_current
    COMMAND sh -c "'${CMAKE_SOURCE_DIR}/po/make_pot.sh' '${CMAKE_BINARY_DIR}/tavimo.pot' && '${TAVIMO_MSGCMP}' --use-untranslated '${CMAKE_SOURCE_DIR}/po/tavimo.pot' '${CMAKE_BINARY_DIR}/tavimo.pot' && '${TAVIMO_MSGCMP}' --use-untranslated '${CMAKE_BINARY_DIR}/tavimo.pot' '${CMAKE_SOURCE_DIR}/po/tavimo.pot'")
  add_test(NAME desktop_entry_valid COMMAND desktop-file-validate ${TAVIMO_DESKTOP_FILE})
  add_test(NAME metainfo_valid COMMAND appstreamcli validate --no-net --pedantic ${TAVIMO_METAINFO_FILE})
endif()
