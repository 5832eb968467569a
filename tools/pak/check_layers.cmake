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

include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/layer_check.cmake)
oc_check_layers(
  TITLE "tools/pak: a layer includes one above it"
  ROOT ${CMAKE_CURRENT_LIST_DIR}
  PREFIX "tools/pak/"
  ALWAYS_ABOVE "tools/pakw/"
  RULES "messages:host|ops|cli" "host:ops|cli" "ops:cli" "cli:")
