# Japanese file names through the built pak program, as a user on any
# Windows runs it (under Wine the Windows build runs in the locale of
# OC_WINE_LOCALE: ja_JP, zh_CN, ko_KR, en_US give the ANSI code pages 932,
# 936, 949, 1252). Every run must give what the tool gives on a Japanese
# system: the same entries in the same order with the same contents, the
# same listing, the same refusals. With REFERENCE (a native pak), the
# archive must also be byte for byte the one the native tool makes of the
# same folder.
#
#   cmake -DPAK=pak -DEMULATOR=wrapper-or-empty -DWORK=dir [-DREFERENCE=native-pak] -P names_cli_test.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/cli_test_run.cmake)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# ソ (83 5C), 能 (94 5C) and 表 (95 5C) end in a backslash byte; ア (83 41)
# and ヂ (83 61) differ in a trail byte that is 'A' against 'a'.
set(names "音楽/ヂ.ogg" "音楽/ア.ogg" "画像/表示.png" "ソ/能.txt")
set(number 0)
foreach(name IN LISTS names)
  math(EXPR number "${number} + 1")
  string(REPEAT "${name} ${number}\n" ${number}00 contents)
  file(WRITE ${WORK}/names/${name} "${contents}")
endforeach()

# The archive: the entries in the tool's order (by code page 932 bytes,
# without regard to case), the names as code page 932.
run(EXPECT 0 ARGS create names.pak -C names .)
expect_match("${out}" "names.pak: 4 entries" "create of Japanese names")
run(EXPECT 0 ARGS list names.pak)
string(REGEX MATCHALL "(zlib|plain) +[0-9]+  [^\r\n]+" listed "${out}")
list(TRANSFORM listed REPLACE "^(zlib|plain) +[0-9]+  " "")
set(order "ソ\\能.txt" "音楽\\ア.ogg" "音楽\\ヂ.ogg" "画像\\表示.png")
if(NOT listed STREQUAL order)
  message(SEND_ERROR "list: the entries are\n${out}\nexpected, in this order: ${order}")
endif()
# The stored bytes, seen in an archive whose index is not compressed.
run(EXPECT 0 ARGS create plain.pak --format 0 -C names .)
file(READ ${WORK}/plain.pak archive HEX)
foreach(stored "835c5c945c2e747874" "89b98a795c83412e6f6767" "89b98a795c83612e6f6767" "89e6919c5c955c8ea62e706e67")
  if(NOT archive MATCHES "${stored}")
    message(SEND_ERROR "plain.pak does not hold the code page 932 name ${stored}")
  endif()
endforeach()
run(EXPECT 0 ARGS list names.pak --json)
expect_match("${out}" "\"name\": \"画像\\\\\\\\表示.png\"" "list --json")
run(EXPECT 0 ARGS verify names.pak)

if(REFERENCE)
  execute_process(COMMAND ${REFERENCE} create reference.pak -C names . WORKING_DIRECTORY ${WORK}
                  RESULT_VARIABLE code OUTPUT_QUIET)
  file(SHA256 ${WORK}/reference.pak want)
  file(SHA256 ${WORK}/names.pak got)
  if(NOT code EQUAL 0 OR NOT want STREQUAL got)
    message(SEND_ERROR "names.pak differs from the native tool's archive of the same folder")
  endif()
  execute_process(COMMAND ${REFERENCE} list reference.pak WORKING_DIRECTORY ${WORK} OUTPUT_VARIABLE want)
  run(EXPECT 0 ARGS list names.pak)
  string(REPLACE "\r\n" "\n" out "${out}")
  if(NOT out STREQUAL want)
    message(SEND_ERROR "list differs from the native tool's:\n${out}\nnative:\n${want}")
  endif()
endif()

# Extracted whole, and one entry named on the command line.
run(EXPECT 0 ARGS extract names.pak -C out)
foreach(name IN LISTS names)
  file(READ ${WORK}/names/${name} want)
  if(NOT EXISTS ${WORK}/out/${name})
    message(SEND_ERROR "extract: ${name} missing")
    continue()
  endif()
  file(READ ${WORK}/out/${name} got)
  if(NOT want STREQUAL got)
    message(SEND_ERROR "extract: ${name} differs")
  endif()
endforeach()
run(EXPECT 0 ARGS extract names.pak "画像/表示.png" -O)
file(READ ${WORK}/names/画像/表示.png want)
if(NOT out STREQUAL want)
  message(SEND_ERROR "extract 画像/表示.png -O gave:\n${out}")
endif()
run(EXPECT 0 ARGS extract names.pak "音楽\\ア.ogg" -C one)
if(NOT EXISTS ${WORK}/one/音楽/ア.ogg OR EXISTS ${WORK}/one/音楽/ヂ.ogg)
  message(SEND_ERROR "extract 音楽\\ア.ogg did not write that one file")
endif()

# find: the launcher's lookup in a game folder with the archive.
file(MAKE_DIRECTORY ${WORK}/game)
file(COPY ${WORK}/names.pak DESTINATION ${WORK}/game)
foreach(name "音楽\\ヂ.ogg" "音楽\\ア.ogg" "画像\\表示.png" "ソ\\能.txt")
  run(EXPECT 0 ARGS find game "${name}")
  string(REPLACE "\\" "\\\\" pattern "${name}")
  expect_match("${out}" "entry: +${pattern}" "find ${name}")
endforeach()

# A name without a code page 932 form is refused, the character named, and
# nothing is written: é is no 'e' (Windows' best-fit conversion would make
# café.txt cafe.txt and pack one of the two files under the other's name).
file(WRITE ${WORK}/accents/café.txt "with an accent\n")
file(WRITE ${WORK}/accents/cafe.txt "without\n")
run(EXPECT 1 ARGS create accents.pak -C accents .)
expect_match("${err}" "caf.+\\.txt: the name has U\\+00E9 LATIN SMALL LETTER E WITH ACUTE \\(é\\), which has no code page 932 form"
             "café.txt beside cafe.txt")
if(EXISTS ${WORK}/accents.pak)
  message(SEND_ERROR "a refused create wrote accents.pak")
endif()
# Characters of the Chinese and Korean code pages that code page 932 lacks.
file(WRITE ${WORK}/other/这.txt "zh\n")
run(EXPECT 1 ARGS create other.pak -C other .)
expect_match("${err}" "U\\+8FD9 CJK UNIFIED IDEOGRAPH-8FD9 \\(这\\), which has no code page 932 form" "这.txt")
file(REMOVE_RECURSE ${WORK}/other)
file(WRITE ${WORK}/other/한.txt "ko\n")
run(EXPECT 1 ARGS create other.pak -C other .)
expect_match("${err}" "U\\+D55C HANGUL SYLLABLE HAN \\(한\\), which has no code page 932 form" "한.txt")

# Two file names that become one stored name (ガ composed, and カ with a
# combining mark as macOS writes it) are refused, both named, before
# anything is written.
file(WRITE ${WORK}/twice/ガ.txt "composed\n")
file(WRITE ${WORK}/twice/ガ.txt "decomposed\n")
run(EXPECT 1 ARGS create twice.pak -C twice .)
expect_match("${err}" "twice.(ガ|ガ).txt and twice.(ガ|ガ).txt would have the same name ガ.txt"
             "composed and decomposed ガ.txt")
if(EXISTS ${WORK}/twice.pak)
  message(SEND_ERROR "a refused create wrote twice.pak")
endif()

# An argument that names no code page 932 character: refused by name.
run(EXPECT 1 ARGS find game "café.txt")
expect_match("${err}" "U\\+00E9 LATIN SMALL LETTER E WITH ACUTE" "find café.txt")
