# Test registration shared by every folder.
#
# Natively a test binary runs as it is. In the Windows builds CMake runs it
# through the Wine wrapper (CMAKE_CROSSCOMPILING_EMULATOR), inside a Wine
# session that a fixture starts before the first test and stops after the
# last. Both Windows builds register the same tests; only the loader
# differs: wine64 for x86_64 programs, wine (Debian's wine32:i386) for the
# i686 ones. The 32-bit loader runs only where the kernel runs 32-bit Linux
# programs; on other machines the session's start says so and the tests
# fail instead of passing. tools/run-tests.sh probes first and there runs
# only the tests labelled "host" (those that need no Wine).

# Every build runs its tests (folders still ask, for builds that might not),
# unless it builds none (OC_TESTS off: the kit).
set(OC_CAN_RUN_TESTS ${OC_TESTS})

if(WIN32 AND CMAKE_CROSSCOMPILING AND OC_TESTS)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(OC_WINE_LOADER /usr/lib/wine/wine)
  else()
    set(OC_WINE_LOADER /usr/lib/wine/wine64)
  endif()
  set(OC_WINE_STATE ${CMAKE_BINARY_DIR}/wine)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/wine/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run.sh
                 @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run.sh)
  set(OC_WINE_RUN ${CMAKE_BINARY_DIR}/wine-run.sh)
  set(OC_WINE_SESSION ${CMAKE_SOURCE_DIR}/cmake/wine/wine-session.sh)
  add_test(NAME wine_session_start COMMAND ${OC_WINE_SESSION} start ${OC_WINE_STATE} ${OC_WINE_LOADER})
  add_test(NAME wine_session_stop COMMAND ${OC_WINE_SESSION} stop ${OC_WINE_STATE} ${OC_WINE_LOADER})
  set_tests_properties(wine_session_start PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)
  set_tests_properties(wine_session_stop PROPERTIES FIXTURES_CLEANUP wine)
  set(OC_TEST_FIXTURE wine)
endif()

# oc_add_test(NAME name SOURCES ... LIBS ...)
# One GoogleTest binary, registered as one test. The binary's working
# directory is its build folder; tests that touch the disk make their own
# temporary directories.
function(oc_add_test)
  if(NOT OC_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  oc_project_options(${T_NAME})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} oc_test_support gtest)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME} --gtest_color=no)
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT 600)
  if(OC_TEST_FIXTURE)
    set_tests_properties(${T_NAME} PROPERTIES FIXTURES_REQUIRED ${OC_TEST_FIXTURE})
  endif()
endfunction()

# oc_add_code_page_runs(NAME)
# Runs the test NAME (registered by oc_add_test) once more under each of the
# other ANSI code pages a Windows may have: 1252 (en_US), 936 (zh_CN) and
# 949 (ko_KR), as NAME_en_US and so on; NAME itself runs under 932 (the
# runner's default, ja_JP). Only in the Windows builds under Wine; the
# locales come from tools/install-deps.sh.
function(oc_add_code_page_runs NAME)
  if(NOT OC_WINE_RUN)
    return()
  endif()
  foreach(locale en_US zh_CN ko_KR)
    add_test(NAME ${NAME}_${locale} COMMAND ${NAME} --gtest_color=no)
    set_tests_properties(${NAME}_${locale} PROPERTIES
      TIMEOUT 600
      ENVIRONMENT "OC_WINE_LOCALE=${locale}.UTF-8"
      FIXTURES_REQUIRED ${OC_TEST_FIXTURE})
  endforeach()
endfunction()
