# The system's folders, held to their order from the bottom up: a folder's
# code includes nothing from a folder above it.
#
#   platform/  the one boundary to the system
#   error/     the error objects (the text layer throws them)
#   text/      the string type, formatting, text helpers, the profile parser
#   file/      the file layer
#   exebase/, sdk/  the launcher and the engine's SDK, side by side
#
# Tests are not held to it (a test may build its fixtures with anything).
# Run at configure time (include()) and as the test folder_layers
# (cmake -P). tools/pak/check_layers.cmake holds the pak tool's own layers.

get_filename_component(OC_LAYER_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(OC_LAYER_FAULTS "")
foreach(rule "platform:error|text|file|exebase|sdk|tools"
             "error:text|file|exebase|sdk|tools"
             "text:file|exebase|sdk|tools"
             "file:exebase|sdk|tools"
             "exebase:sdk|tools"
             "sdk:exebase|tools")
  string(REGEX REPLACE ":.*" "" layer "${rule}")
  string(REGEX REPLACE "^[^:]*:" "" above "${rule}")
  file(GLOB_RECURSE sources ${OC_LAYER_ROOT}/${layer}/*.h ${OC_LAYER_ROOT}/${layer}/*.cpp)
  if(NOT sources)
    list(APPEND OC_LAYER_FAULTS "${layer}/: no sources found")
  endif()
  foreach(source IN LISTS sources)
    get_filename_component(name ${source} NAME)
    if(name MATCHES "_test\\.cpp$|_test_util\\.(h|cpp)$|_test_support\\.(h|cpp)$")
      continue()
    endif()
    file(STRINGS ${source} lines REGEX "#[ \t]*include[ \t]*\"(${above})/")
    foreach(line IN LISTS lines)
      file(RELATIVE_PATH shown ${OC_LAYER_ROOT} ${source})
      list(APPEND OC_LAYER_FAULTS "${shown}: ${line}")
    endforeach()
  endforeach()
endforeach()
if(OC_LAYER_FAULTS)
  list(JOIN OC_LAYER_FAULTS "\n  " faults)
  message(FATAL_ERROR "a folder includes one above it:\n  ${faults}")
endif()
