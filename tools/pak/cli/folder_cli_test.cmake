# The built pak program's check, diff and patch, run as a user runs them
# (under Wine in the Windows build, EMULATOR being the Wine wrapper): a game
# folder is packed, patched, checked and compared, through the program's
# arguments, exit codes and output streams.
#
#   cmake -DPAK=path/to/pak -DEMULATOR=wrapper-or-empty -DWORK=dir -P folder_cli_test.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/cli_test_run.cmake)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/game)

# Version 1.0 of the data, and 1.1 with one file changed and one added.
file(WRITE ${WORK}/data-1.0/script/product.ini "[product]\r\nname=OCSAMPLE\r\n")
file(WRITE ${WORK}/data-1.0/text/story.txt "once upon a time\r\n")
file(COPY ${WORK}/data-1.0/ DESTINATION ${WORK}/data-1.1)
file(WRITE ${WORK}/data-1.1/text/story.txt "once upon a time, again\r\n")
file(WRITE ${WORK}/data-1.1/text/epilogue.txt "the end\r\n")

foreach(command check diff patch)
  run(EXPECT 0 ARGS ${command} --help)
  expect_match("${out}" "pak ${command}" "pak ${command} --help")
endforeach()
run(EXPECT 2 ARGS patch out.pak -C data-1.1 .)

run(EXPECT 0 ARGS create game/data.pak -C data-1.0 .)
run(EXPECT 0 ARGS check game)
expect_match("${out}" "1\\. data\\.pak  \\(version 2, 2 entries\\)" "check before the patch")
run(EXPECT 0 ARGS check game --json)
expect_match("${out}" "\"archive\": \"data.pak\"" "check --json")

# A name that sorts after data.pak is refused, with a proposal.
run(EXPECT 1 ARGS patch game/update.pak --changed-from game -C data-1.1 .)
expect_match("${err}" "update\\.pak would sort after data\\.pak.*name it 0update\\.pak, for example" "late name")
if(EXISTS ${WORK}/game/update.pak)
  message(SEND_ERROR "a refused patch was written")
endif()

run(EXPECT 0 ARGS patch game/0patch.pak --changed-from game -C data-1.1 . --dry-run)
expect_match("${out}" "dry run: nothing written" "dry run")
run(EXPECT 0 ARGS patch game/0patch.pak --changed-from game -C data-1.1 .)
expect_match("${out}" "new      text.epilogue\\.txt\nchanged  text.story\\.txt\n" "patch")

run(EXPECT 0 ARGS check game)
expect_match("${out}" "0patch\\.pak  text.story\\.txt" "check after the patch")
expect_match("${out}" "data\\.pak entry 1 \"text.story\\.txt\": 0patch\\.pak entry 1" "check names the override")

run(EXPECT 1 ARGS diff game/data.pak game/0patch.pak)
run(EXPECT 0 ARGS diff data-1.1 data-1.1)
run(EXPECT 2 ARGS diff data-1.1 missing)

# Made again from the patched folder: the patch it replaces serves the new
# data already, so what only it serves would be carried, nothing differs and
# it stays as it is.
file(SHA256 ${WORK}/game/0patch.pak patch_before)
run(EXPECT 0 ARGS patch game/0patch.pak --changed-from game -C data-1.1 .)
expect_match("${err}" "0patch\\.pak in the game folder has the patch's name" "replacing a patch")
expect_match("${out}" "carried  text.epilogue\\.txt  \\(unchanged; 0patch\\.pak, which the patch replaces"
             "replacing a patch")
expect_match("${out}" "0 new, 0 changed, 2 carried, 1 unchanged.*no patch written" "replacing a patch")
file(SHA256 ${WORK}/game/0patch.pak patch_after)
if(NOT patch_before STREQUAL patch_after)
  message(SEND_ERROR "a patch that changes nothing was written over the one it replaces")
endif()

# A patch named like the base archive replaces it: what only the base
# serves is carried from the new data, or the patch is refused.
run(EXPECT 1 ARGS patch game/data.pak --changed-from game -C data-1.1 text)
expect_match("${err}" "data\\.pak has the patch's name, so the patch replaces it.*script.product\\.ini"
             "replacing the base")
run(EXPECT 0 ARGS patch game/data.pak --changed-from game -C data-1.1 . --dry-run)
expect_match("${out}" "carried  script.product\\.ini" "replacing the base")
