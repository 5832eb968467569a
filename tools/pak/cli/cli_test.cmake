# The built pak program run as a user runs it: through the shell's argument
# list, its exit codes and its output streams (under Wine in the Windows
# build, EMULATOR being the Wine wrapper). The commands' finer cases are in
# pak_tests; this checks the program around them.
#
#   cmake -DPAK=path/to/pak -DEMULATOR=wrapper-or-empty -DWORK=dir -P cli_test.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/cli_test_run.cmake)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(failures 0)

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
expect_match("${err}" "^pak: folder.pak: is a directory" "create into a directory")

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

# What is neither a file nor a directory is named for what it is, by the
# Windows program under Wine too (where such a node's attributes cannot be
# read and it once passed for missing): a named pipe, and a link to
# /dev/zero.
file(MAKE_DIRECTORY ${WORK}/odd)
file(WRITE ${WORK}/odd/a.txt "a")
execute_process(COMMAND mkfifo ${WORK}/odd/fifo RESULT_VARIABLE made)
file(CREATE_LINK /dev/zero ${WORK}/odd/zero SYMBOLIC)
if(made EQUAL 0)
  run(EXPECT 1 ARGS create odd.pak odd/fifo)
  expect_match("${err}" "^pak: odd.fifo: not a file or directory but a named pipe \\(FIFO\\)\r?\n" "a named pipe")
endif()
run(EXPECT 1 ARGS create odd.pak odd/zero)
expect_match("${err}" "^pak: odd.zero: not a file or directory but a character device\r?\n" "a link to /dev/zero")
run(EXPECT 0 ARGS create -v odd.pak -C odd .)
expect_match("${err}" "zero: not a file or directory but a character device, left out" "a device inside a tree")

# A path that begins with "/" is a path, not an option (CLI11 takes "/x"
# for one on Windows): Wine opens a Unix path as it is.
run(EXPECT 1 ARGS list ${WORK}/no-such.pak)
expect_match("${err}" "^pak: ${WORK}/no-such.pak: " "a path beginning with /")
