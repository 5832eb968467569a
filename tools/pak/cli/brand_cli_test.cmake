# pak brand through the built program, as a game maker runs it on the
# build's launcher: the new launcher written, the old one unchanged, the
# refusals in English and in Japanese with nothing written. With REFERENCE
# (a native pak), the new launcher must be byte for byte the one the native
# tool makes of the same inputs: one writer, the same in every build.
#
#   cmake -DPAK=pak -DEMULATOR=wrapper-or-empty -DWORK=dir -DLAUNCHER=launcher.exe
#         -DPICTURE=file.png [-DREFERENCE=native-pak] -P brand_cli_test.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/cli_test_run.cmake)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY_FILE ${LAUNCHER} ${WORK}/launcher.exe)
file(COPY_FILE ${PICTURE} ${WORK}/my.png)
file(SHA256 ${WORK}/launcher.exe before)

set(brand brand launcher.exe mygame.exe --product-id MYGAME9 --icon my.png --name "My Game" --version 1.2
    --company "株式会社テスト" --copyright "(c) 2027")
run(EXPECT 0 ARGS ${brand})
expect_match("${out}" "mygame.exe: a launcher for the product MYGAME9 \\(was [^)]+\\); its icon: 8 images" "brand")
expect_match("${out}" "mygame.exe is unsigned: sign it with your own certificate" "brand")
file(SHA256 ${WORK}/launcher.exe after)
if(NOT before STREQUAL after)
  message(SEND_ERROR "brand changed launcher.exe")
endif()
# check reads the new identifier from it.
file(WRITE ${WORK}/game/script/product.ini "name=MYGAME9\r\n")
file(COPY_FILE ${WORK}/mygame.exe ${WORK}/game/mygame.exe)
run(EXPECT 0 ARGS check game --launcher game/mygame.exe)
expect_match("${out}" "mygame.exe expects \"MYGAME9\": the launcher goes on" "check of the branded launcher")

if(REFERENCE)
  file(MAKE_DIRECTORY ${WORK}/reference)
  file(COPY_FILE ${WORK}/launcher.exe ${WORK}/reference/launcher.exe)
  file(COPY_FILE ${WORK}/my.png ${WORK}/reference/my.png)
  execute_process(COMMAND ${REFERENCE} ${brand} WORKING_DIRECTORY ${WORK}/reference RESULT_VARIABLE code
                  OUTPUT_QUIET ERROR_VARIABLE stderr)
  if(NOT code EQUAL 0)
    message(SEND_ERROR "the native pak brand: exit code ${code}: ${stderr}")
  endif()
  file(SHA256 ${WORK}/mygame.exe ours)
  file(SHA256 ${WORK}/reference/mygame.exe native)
  if(NOT ours STREQUAL native)
    message(SEND_ERROR "pak brand wrote other bytes than the native pak of the same inputs")
  endif()
endif()

# Refusals: the reason, and nothing written.
file(WRITE ${WORK}/notes.txt "not a program\n")
foreach(case
    "2|--product-id MY/GAME|--product-id MY/GAME: use 1 to 64 ASCII letters, digits and _ . \\+ - only"
    "2|--product-id MYGAME9 --version 1.2.3.4.5|--version 1.2.3.4.5: give two to four numbers"
    "1|--product-id MYGAME9 --icon notes.txt|notes.txt: not an icon brand can use: neither an .ico nor a .png file; nothing written"
    "1|--product-id MYGAME9 --icon missing.png|missing.png.*; nothing written")
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 code)
  list(GET parts 1 options)
  list(GET parts 2 says)
  separate_arguments(options)
  run(EXPECT ${code} ARGS brand launcher.exe refused.exe ${options})
  expect_match("${err}" "${says}" "brand ${options}")
  if(EXISTS ${WORK}/refused.exe)
    message(SEND_ERROR "brand ${options} wrote refused.exe")
  endif()
endforeach()
run(EXPECT 1 ARGS brand notes.txt refused.exe --product-id MYGAME9)
expect_match("${err}" "notes.txt: not a launcher of this kit: not a Windows program \\(no MZ header\\); nothing written" "brand of a text file")
run(EXPECT 2 ARGS brand launcher.exe launcher.exe --product-id MYGAME9)
expect_match("${err}" "this is the launcher itself" "brand onto itself")
set(ENV{PAK_LANG} ja)
run(EXPECT 1 ARGS brand notes.txt refused.exe --product-id MYGAME9)
expect_match("${err}" "notes.txt: このキットのランチャーではありません（Windows のプログラムではありません（MZ ヘッダーがありません））。何も書き込みませんでした" "brand in Japanese")
if(EXISTS ${WORK}/refused.exe)
  message(SEND_ERROR "a refused brand wrote refused.exe")
endif()
