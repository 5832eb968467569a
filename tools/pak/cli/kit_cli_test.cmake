# The built pak program on what a game maker checks before shipping (under
# Wine in the Windows builds, EMULATOR being the Wine wrapper): the product
# identifier a launcher expects, a stray copy of an archive, entries stored
# plainly, and the libraries --version names. In the Windows builds LAUNCHER
# is the build's launcher.exe, whose version block holds PRODUCT_ID.
#
#   cmake -DPAK=path/to/pak -DEMULATOR=wrapper-or-empty -DWORK=dir
#         [-DLAUNCHER=launcher.exe -DPRODUCT_ID=ID] -P kit_cli_test.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/cli_test_run.cmake)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/game)

# A name line above any section header is the launcher's value too: the
# file needs no Japanese section name here.
file(WRITE ${WORK}/data/script/product.ini "name=OCSAMPLE\r\n")
file(WRITE ${WORK}/data/movie/op.mpg "a movie that is stored plainly")
run(EXPECT 0 ARGS create game/data.pak --compress never -C data .)

# The identifier from the command line.
run(EXPECT 0 ARGS check game --product-id ocsample)
expect_match("${out}" "names \"OCSAMPLE\"; --product-id expects \"ocsample\": the launcher goes on" "matching id")
run(EXPECT 1 ARGS check game --product-id MYGAME)
expect_match("${out}" "names \"OCSAMPLE\", but --product-id expects \"MYGAME\"" "other id")
run(EXPECT 1 ARGS check game --launcher missing.exe)

if(DEFINED LAUNCHER)
  # The identifier from the real launcher's version block, the folder's own
  # launcher.exe by default.
  file(COPY_FILE ${LAUNCHER} ${WORK}/game/launcher.exe)
  file(WRITE ${WORK}/data/script/product.ini "name=${PRODUCT_ID}\r\n")
  run(EXPECT 0 ARGS create game/data.pak -C data .)
  run(EXPECT 0 ARGS check game)
  expect_match("${out}" "names \"${PRODUCT_ID}\"; launcher.exe expects \"${PRODUCT_ID}\": the launcher goes on" "launcher.exe")
  file(WRITE ${WORK}/data/script/product.ini "name=${PRODUCT_ID}X\r\n")
  run(EXPECT 0 ARGS create game/data.pak -C data .)
  run(EXPECT 1 ARGS check game)
  expect_match("${out}" "names \"${PRODUCT_ID}X\", but launcher.exe expects \"${PRODUCT_ID}\"" "refused by launcher.exe")
  run(EXPECT 1 ARGS check game --launcher game/data.pak)
  expect_match("${out}" "data\\.pak: not a Windows program" "an archive as the launcher")
  file(REMOVE ${WORK}/game/launcher.exe)
endif()

# Explorer's copy sorts before the archive and hides every entry of it.
file(WRITE ${WORK}/data/script/product.ini "name=OCSAMPLE\r\n")
run(EXPECT 0 ARGS create game/data.pak -C data .)
run(EXPECT 0 ARGS check game)
file(COPY_FILE ${WORK}/game/data.pak "${WORK}/game/data - コピー.pak")
run(EXPECT 1 ARGS check game)
expect_match("${out}" "hides every entry of data\\.pak \\(2 entries\\): the launcher never reads data\\.pak; the likely cause: data - [^ ]+\\.pak has Explorer's name for a copy" "stray copy")
file(REMOVE "${WORK}/game/data - コピー.pak")

# verify says that plainly stored entries carry no check value, and the
# diff it points to compares them with the data.
run(EXPECT 0 ARGS create game/data.pak --compress never -C data .)
run(EXPECT 0 ARGS verify game/data.pak)
expect_match("${out}" "2 entries are stored plainly: the format keeps no check value for them.*pak diff DATA game/data\\.pak" "verify")
run(EXPECT 0 ARGS diff data game/data.pak)

run(EXPECT 0 ARGS --version)
foreach(library zlib CLI11 nlohmann-json)
  expect_match("${out}" "${library}" "--version names ${library}")
endforeach()
