# What the command-line tests share (include()d by the scripts run with
# -P; PAK, EMULATOR and WORK are theirs, and PAK and WORK must be set
# before anything is removed or made in WORK).
#
# run(EXPECT code ARGS ...): runs pak in WORK; sets out and err, and fails
# the test when the exit code differs, or when a line on stderr does not
# begin with "pak: " (every diagnostic names the program, as tar and git
# do).
# The tests expect English, whatever the machine's (or Wine's) language; a
# script that tests another sets PAK_LANG itself after this.
set(ENV{PAK_LANG} en)

foreach(var PAK WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

function(run)
  cmake_parse_arguments(R "" "EXPECT" "ARGS" ${ARGN})
  execute_process(COMMAND ${EMULATOR} ${PAK} ${R_ARGS}
                  WORKING_DIRECTORY ${WORK}
                  RESULT_VARIABLE code OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
  if(NOT code STREQUAL R_EXPECT)
    message(SEND_ERROR "pak ${R_ARGS}: exit code ${code}, expected ${R_EXPECT}\nstdout:\n${stdout}\nstderr:\n${stderr}")
  endif()
  string(REGEX REPLACE "\r?\n$" "" lines "${stderr}")
  if(NOT lines STREQUAL "")
    string(REPLACE ";" "," lines "${lines}")
    string(REGEX REPLACE "\r?\n" ";" lines "${lines}")
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "^pak: ")
        message(SEND_ERROR "pak ${R_ARGS}: a line on stderr does not begin with 'pak: ':\n${line}")
      endif()
    endforeach()
  endif()
  set(out "${stdout}" PARENT_SCOPE)
  set(err "${stderr}" PARENT_SCOPE)
endfunction()

# expect_match(TEXT PATTERN WHAT): fails the test when TEXT does not match.
function(expect_match text pattern what)
  if(NOT text MATCHES "${pattern}")
    message(SEND_ERROR "${what}: '${pattern}' not found in:\n${text}")
  endif()
endfunction()
