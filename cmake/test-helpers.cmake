# Test registration shared by every folder.
#
# Natively a test binary runs as it is. In the windows-x64 build CMake runs it
# through the Wine wrapper (CMAKE_CROSSCOMPILING_EMULATOR), inside a Wine
# session that a fixture starts before the first test and stops after the last.
# The 32-bit build compiles its tests but cannot run them on these machines.

set(OC_CAN_RUN_TESTS ON)
if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(OC_CAN_RUN_TESTS OFF)
endif()

if(WIN32 AND CMAKE_CROSSCOMPILING AND OC_CAN_RUN_TESTS)
  set(OC_WINE_STATE ${CMAKE_BINARY_DIR}/wine)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/wine/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run.sh
                 @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run.sh)
  set(OC_WINE_RUN ${CMAKE_BINARY_DIR}/wine-run.sh)
  add_test(NAME wine_session_start COMMAND ${CMAKE_SOURCE_DIR}/cmake/wine/wine-session.sh start ${OC_WINE_STATE})
  add_test(NAME wine_session_stop COMMAND ${CMAKE_SOURCE_DIR}/cmake/wine/wine-session.sh stop ${OC_WINE_STATE})
  set_tests_properties(wine_session_start PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)
  set_tests_properties(wine_session_stop PROPERTIES FIXTURES_CLEANUP wine)
  set(OC_TEST_FIXTURE wine)
endif()

# oc_add_test(NAME name SOURCES ... LIBS ...)
# One GoogleTest binary, registered as one test. The binary's working
# directory is its build folder; tests that touch the disk make their own
# temporary directories.
function(oc_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  oc_project_options(${T_NAME})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} oc_test_support gtest)
  if(OC_CAN_RUN_TESTS)
    add_test(NAME ${T_NAME} COMMAND ${T_NAME} --gtest_color=no)
    set_tests_properties(${T_NAME} PROPERTIES TIMEOUT 600)
    if(OC_TEST_FIXTURE)
      set_tests_properties(${T_NAME} PROPERTIES FIXTURES_REQUIRED ${OC_TEST_FIXTURE})
    endif()
  endif()
endfunction()
