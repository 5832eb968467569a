# The kit's pages, made at build time from the sources in docs/ (which stay
# the sources) by cmake/kit_docs.py, and the check that holds the notices
# to what the programs link. Included by packaging.cmake in the Windows
# builds.

find_package(Python3 REQUIRED COMPONENTS Interpreter)
# The converter imports Debian's python3-markdown: the system's python3 has
# it when another python3 comes first on the PATH.
set(OC_DOCS_PYTHON ${Python3_EXECUTABLE})
execute_process(COMMAND ${OC_DOCS_PYTHON} -c "import markdown" RESULT_VARIABLE no_markdown OUTPUT_QUIET ERROR_QUIET)
if(no_markdown AND EXISTS /usr/bin/python3)
  set(OC_DOCS_PYTHON /usr/bin/python3)
  execute_process(COMMAND ${OC_DOCS_PYTHON} -c "import markdown" RESULT_VARIABLE no_markdown OUTPUT_QUIET ERROR_QUIET)
endif()
if(no_markdown)
  message(FATAL_ERROR "The kit's HTML guides need python3-markdown: run tools/install-deps.sh")
endif()
find_program(OC_MANDOC mandoc)
if(NOT OC_MANDOC)
  message(FATAL_ERROR "The kit's HTML manual needs mandoc: run tools/install-deps.sh")
endif()

set(OC_KIT_PAGES ${CMAKE_BINARY_DIR}/kit-pages)
set(OC_KIT_DOCS ${CMAKE_SOURCE_DIR}/cmake/kit_docs.py)
set(kit_page_outputs)

# The start pages and the notices: CRLF, and UTF-8 with a byte order mark
# where the text is not ASCII, so that every Notepad reads them right.
foreach(page README.txt はじめにお読みください.txt THIRD-PARTY-NOTICES.txt)
  add_custom_command(OUTPUT ${OC_KIT_PAGES}/${page}
    COMMAND ${OC_DOCS_PYTHON} ${OC_KIT_DOCS} text ${CMAKE_SOURCE_DIR}/docs/kit/${page} ${OC_KIT_PAGES}/${page}
    DEPENDS ${CMAKE_SOURCE_DIR}/docs/kit/${page} ${OC_KIT_DOCS}
    COMMENT "Writing the kit's ${page}")
  list(APPEND kit_page_outputs ${OC_KIT_PAGES}/${page})
endforeach()

foreach(lang en ja)
  if(lang STREQUAL "en")
    set(title "Shipping a game with the launcher: a guide for game makers")
  else()
    set(title "ランチャーでゲームを配布する: ゲーム制作者のためのガイド")
  endif()
  add_custom_command(OUTPUT ${OC_KIT_PAGES}/docs/guide.${lang}.html
    COMMAND ${OC_DOCS_PYTHON} ${OC_KIT_DOCS} markdown ${CMAKE_SOURCE_DIR}/docs/guide.${lang}.md
            ${OC_KIT_PAGES}/docs/guide.${lang}.html "${title}"
    DEPENDS ${CMAKE_SOURCE_DIR}/docs/guide.${lang}.md ${OC_KIT_DOCS}
    COMMENT "Writing the kit's guide.${lang}.html")
  list(APPEND kit_page_outputs ${OC_KIT_PAGES}/docs/guide.${lang}.html)
endforeach()

add_custom_command(OUTPUT ${OC_KIT_PAGES}/docs/pak.1.html
  COMMAND ${OC_DOCS_PYTHON} ${OC_KIT_DOCS} man ${CMAKE_SOURCE_DIR}/docs/pak.1 ${OC_KIT_PAGES}/docs/pak.1.html ${OC_MANDOC}
  DEPENDS ${CMAKE_SOURCE_DIR}/docs/pak.1 ${OC_KIT_DOCS}
  COMMENT "Writing the kit's pak.1.html")
list(APPEND kit_page_outputs ${OC_KIT_PAGES}/docs/pak.1.html)

add_custom_target(kit_pages ALL DEPENDS ${kit_page_outputs})

install(FILES
  ${OC_KIT_PAGES}/README.txt
  ${OC_KIT_PAGES}/はじめにお読みください.txt
  ${OC_KIT_PAGES}/THIRD-PARTY-NOTICES.txt
  DESTINATION .)
install(FILES
  ${OC_KIT_PAGES}/docs/guide.en.html
  ${OC_KIT_PAGES}/docs/guide.ja.html
  ${OC_KIT_PAGES}/docs/pak.1.html
  DESTINATION docs)

# The notices against the programs' link maps: every library linked into a
# shipped program must be named for it, and nothing else. The SDK's static
# archives are held to the maps of programs that link them as an engine
# does (sdk/kit.cmake) and to the ar scripts they were merged with.
set(OC_NOTICES_CHECK_ARGS ${CMAKE_SOURCE_DIR}/docs/kit/THIRD-PARTY-NOTICES.txt
  --merged ${CMAKE_BINARY_DIR}/sdk/libocdata.mri
  --merged ${CMAKE_BINARY_DIR}/sdk/libocgame.mri)
set(OC_NOTICES_LINKED)
foreach(shipped_as
    launcher=launcher.exe pak=pak.exe pakw=pakw.exe sample_engine=system.dll ocdata=ocdata.dll
    ocdata_notices_probe=libocdata.a ocgame_notices_probe=libocgame.a)
  string(REPLACE "=" ";" shipped_as ${shipped_as})
  list(GET shipped_as 0 shipped)
  list(GET shipped_as 1 name)
  set(map ${CMAKE_BINARY_DIR}/link-maps/${shipped}.map)
  # The sample engine is a project of its own, which sample/ tells to
  # write this map.
  if(NOT shipped STREQUAL "sample_engine")
    target_link_options(${shipped} PRIVATE "-Wl,-Map=${map}")
  endif()
  list(APPEND OC_NOTICES_CHECK_ARGS ${name}=${map})
  list(APPEND OC_NOTICES_LINKED ${shipped})
endforeach()
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/link-maps)
set(OC_NOTICES_CHECK ${CMAKE_SOURCE_DIR}/cmake/check_notices.py)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/link-maps/notices.checked
  COMMAND ${Python3_EXECUTABLE} ${OC_NOTICES_CHECK} ${OC_NOTICES_CHECK_ARGS}
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/link-maps/notices.checked
  DEPENDS ${OC_NOTICES_LINKED} ${OC_NOTICES_CHECK} ${CMAKE_SOURCE_DIR}/docs/kit/THIRD-PARTY-NOTICES.txt
  COMMENT "Checking THIRD-PARTY-NOTICES.txt against what the programs link")
add_custom_target(notices_check ALL DEPENDS ${CMAKE_BINARY_DIR}/link-maps/notices.checked)
add_test(NAME notices_match_the_programs COMMAND ${Python3_EXECUTABLE} ${OC_NOTICES_CHECK} ${OC_NOTICES_CHECK_ARGS})
set_tests_properties(notices_match_the_programs PROPERTIES LABELS host)
# The check itself must notice a library without its notice: zlib, seen in
# a program's map, in the DLL's, and only through the ar script of a
# merged archive.
add_test(NAME notices_check_rejects_a_missing_library
  COMMAND ${Python3_EXECUTABLE} ${OC_NOTICES_CHECK} ${CMAKE_SOURCE_DIR}/cmake/testdata/notices_without_zlib.txt
          launcher.exe=${CMAKE_BINARY_DIR}/link-maps/launcher.map)
set_tests_properties(notices_check_rejects_a_missing_library PROPERTIES WILL_FAIL TRUE LABELS host)
foreach(case ocdata=ocdata.dll ocdata_notices_probe=libocdata.a ocgame_notices_probe=libocgame.a)
  string(REPLACE "=" ";" case ${case})
  list(GET case 0 shipped)
  list(GET case 1 name)
  add_test(NAME notices_check_rejects_a_missing_library_in_${name}
    COMMAND ${Python3_EXECUTABLE} ${OC_NOTICES_CHECK} ${CMAKE_SOURCE_DIR}/cmake/testdata/notices_without_zlib.txt
            --merged ${CMAKE_BINARY_DIR}/sdk/libocdata.mri --merged ${CMAKE_BINARY_DIR}/sdk/libocgame.mri
            ${name}=${CMAKE_BINARY_DIR}/link-maps/${shipped}.map)
  set_tests_properties(notices_check_rejects_a_missing_library_in_${name} PROPERTIES
    PASS_REGULAR_EXPRESSION "${name} contains zlib, but the notices do not name ${name} for it"
    LABELS host)
endforeach()
