# The built pak program run as a user runs it: through the shell's argument
# list, its exit codes and its output streams (under Wine in the Windows
# build, EMULATOR being the Wine wrapper). The commands' finer cases are in
# pak_tests; this checks the program around them.
#
#   cmake -DPAK=path/to/pak -DEMULATOR=wrapper-or-empty -DWORK=dir -P cli_test.cmake

cmake_minimum_required(VERSION 3.25)
foreach(var PAK WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(failures 0)

# run(EXPECT code ARGS ...): runs pak in WORK; sets out, err and fails the
# test when the exit code differs, or when a line on stderr does not begin
# with "pak: " (every diagnostic names the program, as tar and git do).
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

function(expect_match text pattern what)
  if(NOT text MATCHES "${pattern}")
    message(SEND_ERROR "${what}: '${pattern}' not found in:\n${text}")
  endif()
endfunction()

# A small tree to pack.
file(WRITE ${WORK}/src/script/product.ini "[product]\r\nname=OCSAMPLE\r\n")
string(REPEAT "line of text\r\n" 500 text)
file(WRITE ${WORK}/src/data/text.txt "${text}")
file(WRITE ${WORK}/src/data/empty.dat "")

run(EXPECT 0 ARGS --help)
expect_match("${out}" "Exit codes" "pak --help")
foreach(command create list extract verify find)
  run(EXPECT 0 ARGS ${command} --help)
  expect_match("${out}" "pak ${command}" "pak ${command} --help")
endforeach()

# The conventions of the command line: --version, help, unknown commands,
# usage errors that say what was expected, each with its exit code.
run(EXPECT 0 ARGS --version)
expect_match("${out}" "^pak [0-9]" "pak --version")
run(EXPECT 0 ARGS help)
expect_match("${out}" "Exit codes" "pak help")
run(EXPECT 0 ARGS help extract)
expect_match("${out}" "pak extract" "pak help extract")
run(EXPECT 2 ARGS help bogus)
expect_match("${err}" "^pak: unknown command 'bogus'" "pak help bogus")
run(EXPECT 2 ARGS bogus)
expect_match("${err}" "^pak: unknown command 'bogus'; the commands are create, list" "pak bogus")
run(EXPECT 2 ARGS)
expect_match("${err}" "^pak: a command is needed" "pak")
run(EXPECT 2 ARGS create game.pak -C src . --level x)
expect_match("${err}" "^pak: --level must be a number from 0 to 9, not 'x'" "--level x")
run(EXPECT 2 ARGS create game.pak -C src . --format 3)
expect_match("${err}" "^pak: --format must be 0, 1 or 2" "--format 3")
run(EXPECT 2 ARGS list)
expect_match("${err}" "^pak: ARCHIVE is required" "list without ARCHIVE")
run(EXPECT 2 ARGS list --bogus x.pak)
expect_match("${err}" "^pak: " "an unknown option")
run(EXPECT 2 ARGS -q -v list x.pak)
run(EXPECT 2 ARGS create game.pak)
run(EXPECT 2 ARGS create game.pak --format 0 --compress always -C src .)
expect_match("${err}" "version 0 stores every entry plainly" "format 0 with always")

run(EXPECT 0 ARGS create game.pak -C src .)
expect_match("${out}" "game.pak: 3 entries" "create")
if(NOT err STREQUAL "")
  message(SEND_ERROR "create: stderr not empty:\n${err}")
endif()
# -q: nothing but errors; -v: each entry on stdout, in the tool's order.
run(EXPECT 0 ARGS create -q quiet.pak -C src .)
if(NOT out STREQUAL "" OR NOT err STREQUAL "")
  message(SEND_ERROR "create -q printed:\n${out}${err}")
endif()
run(EXPECT 0 ARGS -v create verbose.pak -C src .)
expect_match("${out}" "^data.empty\\.dat\r?\ndata.text\\.txt\r?\nscript.product\\.ini\r?\nverbose\\.pak: 3 entries" "create -v")
file(REMOVE ${WORK}/quiet.pak ${WORK}/verbose.pak)

run(EXPECT 0 ARGS list game.pak)
expect_match("${out}" "plain +[0-9]+  data.empty\\.dat\n +7000 +[0-9]+ zlib +[0-9]+  data.text\\.txt\n" "list")
run(EXPECT 0 ARGS list game.pak --json)
expect_match("${out}" "\"name\": \"script\\\\\\\\product.ini\"" "list --json")

run(EXPECT 0 ARGS verify game.pak)
expect_match("${out}" "game.pak: ok, version 2, 3 entries" "verify")
if(NOT err STREQUAL "")
  message(SEND_ERROR "verify: stderr not empty:\n${err}")
endif()

run(EXPECT 0 ARGS find . "script\\PRODUCT")
expect_match("${out}" "entry:   script.product\\.ini" "find")
run(EXPECT 1 ARGS find . missing)
expect_match("${err}" "^pak: not found" "find of a missing name")
if(NOT out STREQUAL "")
  message(SEND_ERROR "find of a missing name printed on stdout:\n${out}")
endif()

# -O: the contents, byte for byte, on stdout.
run(EXPECT 0 ARGS extract game.pak "script/PRODUCT.INI" -O)
file(READ ${WORK}/src/script/product.ini want)
if(NOT out STREQUAL want)
  message(SEND_ERROR "extract -O gave:\n${out}")
endif()

run(EXPECT 0 ARGS extract game.pak -C out)
foreach(name script/product.ini data/text.txt data/empty.dat)
  file(READ ${WORK}/src/${name} want HEX)
  file(READ ${WORK}/out/${name} got HEX)
  if(NOT want STREQUAL got)
    message(SEND_ERROR "extract: ${name} differs")
  endif()
endforeach()

# A failed create leaves the archive it would have replaced, and no
# temporary file.
file(GLOB before RELATIVE ${WORK} ${WORK}/*)
file(READ ${WORK}/game.pak archive HEX)
run(EXPECT 1 ARGS create game.pak -C src script missing)
file(READ ${WORK}/game.pak after HEX)
file(GLOB now RELATIVE ${WORK} ${WORK}/*)
if(NOT archive STREQUAL after OR NOT before STREQUAL now)
  message(SEND_ERROR "a failed create changed the directory: ${before} -> ${now}")
endif()

# Not an archive at all: its first four bytes read as an unknown version.
run(EXPECT 1 ARGS verify src/script/product.ini)
expect_match("${err}" "^pak: src/script/product.ini: unknown version" "verify of a text file")
expect_match("${out}" "^src/script/product.ini: 1 problem" "verify's verdict")
run(EXPECT 1 ARGS list src/script/product.ini)
# --json still gives a document.
run(EXPECT 1 ARGS list src/script/product.ini --json)
expect_match("${out}" "\"complete\": false" "list --json of a bad archive")
expect_match("${out}" "unknown version" "list --json of a bad archive")
run(EXPECT 1 ARGS extract src/script/product.ini -C never)
if(EXISTS ${WORK}/never)
  message(SEND_ERROR "extract of a bad archive made its directory")
endif()
