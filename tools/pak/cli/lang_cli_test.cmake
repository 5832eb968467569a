# The language of the real program (under Wine in the Windows builds):
# --lang, PAK_LANG, and otherwise the user's interface language (the
# locale natively; under Wine, the Windows interface language that Wine
# takes from LC_ALL, which the wrapper sets from OC_WINE_LOCALE). The
# Japanese text must reach a redirected stream as UTF-8, byte for byte.
#
#   cmake -DPAK=path/to/pak -DEMULATOR=wrapper-or-empty -DWORK=dir -P lang_cli_test.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/cli_test_run.cmake)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

set(commands "create, list, extract, verify, find, check, diff, patch, brand, help")
set(english "pak: unknown command 'bogus'; the commands are ${commands}\n")
set(japanese "pak: 'bogus' というコマンドはありません。使えるコマンド: ${commands}\n")

# expect_language(WHAT TEXT ARGS...): `pak ARGS bogus` says TEXT.
function(expect_language what text)
  run(EXPECT 2 ARGS ${ARGN} bogus)
  if(NOT err STREQUAL text)
    message(SEND_ERROR "${what}: expected\n${text}got\n${err}")
  endif()
endfunction()

# The user's interface language, as each host takes it.
function(set_interface_language locale)
  if(EMULATOR)
    set(ENV{OC_WINE_LOCALE} ${locale})
  else()
    set(ENV{LC_ALL} ${locale})
  endif()
endfunction()

set_interface_language(en_US.UTF-8)
expect_language("--lang ja" "${japanese}" --lang ja)
expect_language("--lang=ja" "${japanese}" --lang=ja)
set(ENV{PAK_LANG} ja)
expect_language("PAK_LANG=ja" "${japanese}")
expect_language("--lang en over PAK_LANG=ja" "${english}" --lang en)

set_interface_language(ja_JP.UTF-8)
set(ENV{PAK_LANG} en)
expect_language("PAK_LANG=en on a Japanese system" "${english}")
unset(ENV{PAK_LANG})
expect_language("a Japanese system" "${japanese}")
set(ENV{PAK_LANG} fr)
expect_language("PAK_LANG naming no language, on a Japanese system" "${japanese}")
set_interface_language(en_US.UTF-8)
expect_language("PAK_LANG naming no language, on an English system" "${english}")
unset(ENV{PAK_LANG})
expect_language("an English system" "${english}")

# A bad --lang is a usage error, in the language chosen without it.
set(ENV{PAK_LANG} ja)
run(EXPECT 2 ARGS --lang de list x.pak)
if(NOT err STREQUAL "pak: --lang には en か ja を指定してください（指定された値: 'de'）\n")
  message(SEND_ERROR "--lang de under PAK_LANG=ja:\n${err}")
endif()

# Help in Japanese, through the real program.
set(ENV{PAK_LANG} ja)
run(EXPECT 0 ARGS --help)
expect_match("${out}" "使い方: pak \\[オプション\\] \\[コマンド\\]" "pak --help under PAK_LANG=ja")
expect_match("${out}" "終了コード: 0 成功" "pak --help under PAK_LANG=ja")
run(EXPECT 0 ARGS --lang en --help)
expect_match("${out}" "Exit codes" "pak --lang en --help under PAK_LANG=ja")

# What the commands report, in Japanese through and through: no English
# word is left but names and terms (pak, zlib, GiB...).
# expect_no_english(WHAT TEXT NAMES...)
function(expect_no_english what text)
  string(REGEX MATCHALL "[A-Za-z][A-Za-z]+" words "${text}")
  foreach(word IN LISTS words)
    if(NOT word IN_LIST ARGN AND NOT word MATCHES "^(pak|zlib|NUL|GiB)$")
      message(SEND_ERROR "${what}: the English word '${word}' in:\n${text}")
    endif()
  endforeach()
endfunction()

set(ENV{PAK_LANG} ja)
# A damaged archive: too short, and of no known version.
file(WRITE ${WORK}/short.pak "ab")
run(EXPECT 1 ARGS verify short.pak)
expect_match("${err}" "バイトしかなく" "verify of a 2-byte file")
expect_no_english("verify of a 2-byte file" "${err}" short)
file(WRITE ${WORK}/unknown.pak "abcdefgh")
run(EXPECT 1 ARGS verify unknown.pak)
expect_match("${err}" "未知の形式です" "verify of an unknown version")
expect_no_english("verify of an unknown version" "${err}" unknown)
run(EXPECT 1 ARGS list unknown.pak)
expect_no_english("list of an unknown version" "${err}" unknown)
run(EXPECT 1 ARGS extract unknown.pak -C out)
expect_no_english("extract of an unknown version" "${err}" unknown out)

# A folder with a stray backup: data_old.pak sorts after data.pak, which
# hides every entry of it.
file(MAKE_DIRECTORY ${WORK}/src/script ${WORK}/game)
file(WRITE ${WORK}/src/script/product.ini "name=OCSAMPLE\r\n")
run(EXPECT 0 ARGS --lang en create game/data.pak -C src script)
file(COPY_FILE ${WORK}/game/data.pak ${WORK}/game/data_old.pak)
run(EXPECT 1 ARGS check game)
expect_match("${err}${out}" "紛れ込んだコピー" "check of a folder with a stray backup")
expect_no_english("check of a folder with a stray backup" "${err}${out}" data old game script product ini)
# The product question, answered against an identifier the data does not
# name.
run(EXPECT 1 ARGS check game --product-id OTHER)
expect_match("${out}" "ランチャーは何も言わずにすぐ終了します" "check with another product identifier")
expect_no_english("check with another product identifier" "${err}${out}" data old game script product ini
                  OTHER OCSAMPLE id)
# A backup whose 8.3 short name "*.pak" matches: a note, in Japanese.
# Its entry is a name of its own, so that where it is read as an archive
# (under Wine) it hides nothing and is hidden by nothing.
file(MAKE_DIRECTORY ${WORK}/game2 ${WORK}/src2)
file(WRITE ${WORK}/src2/other.txt "other\n")
file(COPY_FILE ${WORK}/game/data.pak ${WORK}/game2/data.pak)
run(EXPECT 0 ARGS --lang en create game2/data.pak_old -C src2 other.txt)
run(EXPECT 0 ARGS check game2)
expect_match("${err}" "8.3 形式の短い名前" "check of a folder with data.pak_old")
expect_no_english("check of a folder with data.pak_old" "${err}" data pak_old old game2 Wine Windows other txt)
# A file whose name has no code page 932 form: the reason, and the
# character to use instead, in Japanese.
file(MAKE_DIRECTORY ${WORK}/wave)
file(WRITE ${WORK}/wave/wave〜.txt "wave\n")
run(EXPECT 1 ARGS create wave.pak -C wave .)
set(line "pak: wave[/\\\\]wave〜\\.txt: この名前は使えません（U\\+301C WAVE DASH \\(〜\\) が含まれていますが、"
         "コードページ 932 にない文字です。代わりに U\\+FF5E FULLWIDTH TILDE \\(～\\) を使ってください）\n")
string(JOIN "" line ${line})
if(NOT err MATCHES "^${line}pak: 何も書き込みませんでした\n$")
  message(SEND_ERROR "create of a name without a code page 932 form:\n${err}")
endif()
# A game folder that is not one.
run(EXPECT 1 ARGS check no-such-folder)
if(NOT err STREQUAL "pak: no-such-folder: フォルダーではありません\n")
  message(SEND_ERROR "check of a folder that is not there:\n${err}")
endif()
# An archive whose one entry (24 stored bytes at byte 318) runs past its
# end, 330 bytes: its content cannot be compared.
file(COPY_FILE ${TESTDATA}/cut_entry.pak ${WORK}/cut_entry.pak)
run(EXPECT 2 ARGS diff cut_entry.pak cut_entry.pak)
if(NOT err STREQUAL "pak: cut_entry.pak: エントリのデータ（バイト 318 からの 24 バイト）がアーカイブの終わりを越えています\n")
  message(SEND_ERROR "diff of an archive whose entry runs past its end:\n${err}")
endif()
# A PATH that climbs out of -C DIR.
run(EXPECT 2 ARGS create climb.pak -C wave ../a)
if(NOT err STREQUAL "pak: ../a（'..' の要素があります）: PATH には -C DIR からの相対パスを指定してください（その下のファイルがエントリになります）\n")
  message(SEND_ERROR "create of a PATH with '..':\n${err}")
endif()
unset(ENV{PAK_LANG})
