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
# (cmake -P). tools/pak/check_layers.cmake holds the pak tool's own layers;
# both use oc_check_layers (layer_check.cmake).

include(${CMAKE_CURRENT_LIST_DIR}/layer_check.cmake)
get_filename_component(OC_LAYER_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
oc_check_layers(
  TITLE "a folder includes one above it"
  ROOT ${OC_LAYER_ROOT}
  RECURSE
  RULES "platform:error|text|file|exebase|sdk|tools"
        "error:text|file|exebase|sdk|tools"
        "text:file|exebase|sdk|tools"
        "file:exebase|sdk|tools"
        "exebase:sdk|tools"
        "sdk:exebase|tools")
