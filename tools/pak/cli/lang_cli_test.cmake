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

set(commands "create, list, extract, verify, find, check, diff, patch, help")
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
