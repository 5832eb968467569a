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
# test when the exit code differs.
function(run)
  cmake_parse_arguments(R "" "EXPECT" "ARGS" ${ARGN})
  execute_process(COMMAND ${EMULATOR} ${PAK} ${R_ARGS}
                  WORKING_DIRECTORY ${WORK}
                  RESULT_VARIABLE code OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
  if(NOT code STREQUAL R_EXPECT)
    message(SEND_ERROR "pak ${R_ARGS}: exit code ${code}, expected ${R_EXPECT}\nstdout:\n${stdout}\nstderr:\n${stderr}")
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

run(EXPECT 2 ARGS)
run(EXPECT 2 ARGS create game.pak)
run(EXPECT 2 ARGS create game.pak --format 0 --compress always -C src .)
expect_match("${err}" "version 0 stores every entry plainly" "format 0 with always")

run(EXPECT 0 ARGS create game.pak -C src .)
expect_match("${out}" "game.pak: 3 entries" "create")

run(EXPECT 0 ARGS list game.pak)
expect_match("${out}" "plain +[0-9]+  data.empty\\.dat\n +7000 +[0-9]+ zlib +[0-9]+  data.text\\.txt\n" "list")
run(EXPECT 0 ARGS list game.pak --json)
expect_match("${out}" "\"name\": \"script\\\\\\\\product.ini\"" "list --json")

run(EXPECT 0 ARGS verify game.pak)
expect_match("${out}" "game.pak: ok, version 2, 3 entries" "verify")

run(EXPECT 0 ARGS find . "script\\PRODUCT")
expect_match("${out}" "entry:   script.product\\.ini" "find")
run(EXPECT 1 ARGS find . missing)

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

# A file of several 1 MiB blocks packs into the same bytes on any number
# of threads, and extracts and verifies on several.
string(REPEAT "a line of the opening movie\r\n" 60000 movie)
file(WRITE ${WORK}/src/movie/opening.mpg "${movie}")
run(EXPECT 0 ARGS create one.pak -j 1 -C src .)
run(EXPECT 0 ARGS create many.pak -j 3 -C src .)
file(SHA256 ${WORK}/one.pak one)
file(SHA256 ${WORK}/many.pak many)
if(NOT one STREQUAL many)
  message(SEND_ERROR "create -j 1 and -j 3 made different archives")
endif()
run(EXPECT 0 ARGS extract many.pak -j 2 -C many)
file(SHA256 ${WORK}/src/movie/opening.mpg want)
file(SHA256 ${WORK}/many/movie/opening.mpg got)
if(NOT want STREQUAL got)
  message(SEND_ERROR "extract -j 2: movie/opening.mpg differs")
endif()
run(EXPECT 0 ARGS verify many.pak -j 2)

# An OUT that cannot be written is refused before anything else, with a
# "pak create:" message that names it.
file(MAKE_DIRECTORY ${WORK}/folder.pak)
run(EXPECT 1 ARGS create folder.pak -C src .)
expect_match("${err}" "^pak create: folder.pak: is a directory" "create into a directory")

# Not an archive at all: its first four bytes read as an unknown version.
run(EXPECT 1 ARGS verify src/script/product.ini)
expect_match("${out}" "unknown version" "verify of a text file")
run(EXPECT 1 ARGS list src/script/product.ini)
run(EXPECT 1 ARGS extract src/script/product.ini -C never)
if(EXISTS ${WORK}/never)
  message(SEND_ERROR "extract of a bad archive made its directory")
endif()
