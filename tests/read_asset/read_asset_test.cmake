# The guide's example program (sdk/examples/read_asset.c) on a small game
# folder packed by the pak tool: names served from the archives and from a
# loose file, read whole and copied in pieces, and a name that is missing.
# In the Windows builds both programs run under Wine (EMULATOR being the
# Wine wrapper).
#
#   cmake -DPAK=pak -DREAD_ASSET=read_asset -DEMULATOR=wrapper-or-empty
#         -DWORK=dir -P read_asset_test.cmake

cmake_minimum_required(VERSION 3.25)

set(failures 0)

# run(PROGRAM EXPECT code ARGS ...): runs in ${WORK}/game; output in `out`
# and `err`.
function(run program)
  cmake_parse_arguments(R "" "EXPECT" "ARGS" ${ARGN})
  execute_process(COMMAND ${EMULATOR} ${program} ${R_ARGS}
    WORKING_DIRECTORY ${WORK}/game
    RESULT_VARIABLE code OUTPUT_VARIABLE output ERROR_VARIABLE error)
  if(NOT code STREQUAL R_EXPECT)
    message(SEND_ERROR "${program} ${R_ARGS}: exit ${code}, expected ${R_EXPECT}\n${output}${error}")
  endif()
  set(out "${output}" PARENT_SCOPE)
  set(err "${error}" PARENT_SCOPE)
endfunction()

function(expect_match text pattern what)
  if(NOT text MATCHES "${pattern}")
    message(SEND_ERROR "${what}: \"${text}\" does not match \"${pattern}\"")
  endif()
endfunction()

function(expect_same_file a b what)
  file(SHA256 ${a} ha)
  file(SHA256 ${b} hb)
  if(NOT ha STREQUAL hb)
    message(SEND_ERROR "${what}: ${a} and ${b} differ")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/game)

# Pieces of 64 KiB: a compressed entry of several, a stored entry of
# exactly one (the copy's last read then delivers nothing), an empty file.
string(REPEAT "0123456789abcdef" 12288 image)  # 192 KiB
string(REPEAT "x" 65536 piece)
file(WRITE ${WORK}/data/script/product.ini "name=OCSAMPLE\r\n")
file(WRITE ${WORK}/data/image/title.bmp "${image}")
file(WRITE ${WORK}/data/movie/op.mpg "${piece}")
file(WRITE ${WORK}/data/empty.txt "")
run(${PAK} EXPECT 0 ARGS create data.pak -C ../data script image empty.txt)
run(${PAK} EXPECT 0 ARGS create movie.pak --compress never -C ../data movie)

run(${READ_ASSET} EXPECT 0 ARGS "script\\product.ini" copy.bin)
expect_match("${out}" "^script\\\\product\\.ini: 15 bytes, entry script\\\\product\\.ini of [^\n]*data\\.pak\n$" "stored entry")
expect_same_file(${WORK}/game/copy.bin ${WORK}/data/script/product.ini "stored entry")

# Any case; the entry's own name in the line.
run(${READ_ASSET} EXPECT 0 ARGS "IMAGE\\TITLE.BMP" copy.bin)
expect_match("${out}" "^IMAGE\\\\TITLE\\.BMP: 196608 bytes, entry image\\\\title\\.bmp of [^\n]*data\\.pak \\(compressed\\)\n$" "compressed entry")
expect_same_file(${WORK}/game/copy.bin ${WORK}/data/image/title.bmp "compressed entry")

run(${READ_ASSET} EXPECT 0 ARGS "movie\\op.mpg" copy.bin)
expect_match("${out}" "^movie\\\\op\\.mpg: 65536 bytes, entry movie\\\\op\\.mpg of [^\n]*movie\\.pak\n$" "one piece")
expect_same_file(${WORK}/game/copy.bin ${WORK}/data/movie/op.mpg "one piece")

run(${READ_ASSET} EXPECT 0 ARGS empty.txt copy.bin)
expect_match("${out}" "^empty\\.txt: 0 bytes, entry empty\\.txt of " "empty entry")
file(SIZE ${WORK}/game/copy.bin size)
if(NOT size EQUAL 0)
  message(SEND_ERROR "empty entry: a copy of ${size} bytes")
endif()

# Without COPY it only reads; a loose file comes before the archives.
file(WRITE ${WORK}/game/script/product.ini "name=LOOSE\r\n")
run(${READ_ASSET} EXPECT 0 ARGS "script\\product.ini")
expect_match("${out}" "^script\\\\product\\.ini: 12 bytes, loose file script\\\\product\\.ini\n$" "loose file")
file(REMOVE_RECURSE ${WORK}/game/script)

run(${READ_ASSET} EXPECT 1 ARGS "script\\missing.ini")
# The reason is in the user's interface language: Japanese under the Wine
# runs (ja_JP), where it begins with 見つかりません in code page 932.
if(EMULATOR)
  string(HEX "${err}" err_hex)
  expect_match("${err_hex}" "^7363726970745c6d697373696e672e696e693a208ca982c282a982e882dc82b982f1" "missing")
else()
  expect_match("${err}" "script\\\\missing\\.ini: not found: no loose file and no archive entry of the working folder has this name" "missing")
endif()
run(${READ_ASSET} EXPECT 2 ARGS)
expect_match("${err}" "usage: read_asset NAME \\[COPY\\]" "usage")
