# The pak tool's layers, held to their order: a folder's code includes
# nothing from a layer above it.
#
#   messages/  neither host/, ops/, cli/ nor tools/pakw/
#   host/      neither ops/, cli/ nor tools/pakw/
#   ops/       neither cli/ nor tools/pakw/
#   cli/       not tools/pakw/
#
# The tests are not held to it: a test of an operation may drive it
# through the command line (cli/pak_test_support.h). Run at configure
# time (include()) and as the test pak_layers (cmake -P).

set(OC_PAK_LAYER_ROOT ${CMAKE_CURRENT_LIST_DIR})
set(OC_PAK_LAYER_FAULTS "")
foreach(rule "messages:host|ops|cli" "host:ops|cli" "ops:cli" "cli:")
  string(REGEX REPLACE ":.*" "" layer "${rule}")
  string(REGEX REPLACE "^[^:]*:" "" above "${rule}")
  set(pattern "#[ \t]*include[ \t]*\"tools/pakw/")
  if(above)
    set(pattern "#[ \t]*include[ \t]*\"tools/(pakw/|pak/(${above})/)")
  endif()
  file(GLOB sources ${OC_PAK_LAYER_ROOT}/${layer}/*.h ${OC_PAK_LAYER_ROOT}/${layer}/*.cpp)
  if(NOT sources)
    list(APPEND OC_PAK_LAYER_FAULTS "${layer}/: no sources found")
  endif()
  foreach(source IN LISTS sources)
    get_filename_component(name ${source} NAME)
    if(name MATCHES "_test\\.cpp$|_test_support\\.(h|cpp)$|_test_image\\.(h|cpp)$")
      continue()
    endif()
    file(STRINGS ${source} lines REGEX "${pattern}")
    foreach(line IN LISTS lines)
      list(APPEND OC_PAK_LAYER_FAULTS "${layer}/${name}: ${line}")
    endforeach()
  endforeach()
endforeach()
if(OC_PAK_LAYER_FAULTS)
  list(JOIN OC_PAK_LAYER_FAULTS "\n  " faults)
  message(FATAL_ERROR "tools/pak: a layer includes one above it:\n  ${faults}")
endif()
