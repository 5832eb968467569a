# What leaves the build tree.
#
# Native build: `cmake --install build/native [--prefix DIR]` installs the
# pak tool and its man page (docs/pak.1).
#
# Windows builds: the release kit for game makers, a ZIP made by CPack with
#   cmake --workflow --preset kit          (the windows-x86 preset, 32-bit)
# or, for the same kit built for x86_64, the `package` target of the
# windows-x64 preset. It holds:
#   launcher.exe        the launcher for the configured PRODUCT_ID
#   pak.exe             the pak tool (a console program)
#   pakw.exe            the same tool as a window: drop a folder to pack
#                       it, open an archive to browse, extract or verify it
#   sample/game/        a ready-to-run game folder: launcher.exe, the sample
#                       engine system.dll and sample.pak (its product file
#                       names PRODUCT_ID)
#   sample/game.ini     the sample's settings, for the Windows folder
#   README.txt, はじめにお読みください.txt
#                       the start pages (docs/kit/), English and Japanese
#   sdk/                the data SDK for engines: ocdata.h and the C++
#                       layer's headers, libocdata.a, ocdata.dll with its
#                       import libraries, libocgame.a and the CMake package
#                       OCGame, as the sdk_kit target lays it out
#                       (sdk/kit.cmake), and the examples of sdk/examples/
#   THIRD-PARTY-NOTICES.txt
#                       the licences of the libraries in the programs
#                       (docs/kit/, written by tools/make-notices.py and
#                       held to the programs' link maps by
#                       cmake/check_notices.py at every build)
#   docs/               the guides for game makers (Japanese and English)
#                       and the pak tool's manual as HTML pages, made from
#                       docs/*.md and docs/pak.1 at build time
#                       (python3-markdown, mandoc), with the screenshots
# Everything comes from the build's own targets and from docs/, so a fresh
# clone makes the kit with one command.

include(GNUInstallDirs)

if(NOT WIN32)
  install(TARGETS pak RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_SOURCE_DIR}/docs/pak.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  return()
endif()

if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(OC_KIT_ARCH win32)
else()
  set(OC_KIT_ARCH win64)
endif()

install(TARGETS launcher pak pakw RUNTIME DESTINATION .)
# The sample game as the sample_game target lays it out (part of `all`,
# which the package target builds first).
install(PROGRAMS
  ${CMAKE_BINARY_DIR}/sample/game/launcher.exe
  ${CMAKE_BINARY_DIR}/sample/game/system.dll
  DESTINATION sample/game)
install(FILES ${CMAKE_BINARY_DIR}/sample/game/sample.pak DESTINATION sample/game)
install(FILES ${CMAKE_BINARY_DIR}/sample/game.ini DESTINATION sample)
# The SDK as sdk_kit lays it out (part of `all`).
install(DIRECTORY ${CMAKE_BINARY_DIR}/sdk-kit/ DESTINATION sdk)
if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/sdk/examples)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/sdk/examples/ DESTINATION sdk/examples)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/kit-pages.cmake)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/images/ DESTINATION docs/images FILES_MATCHING PATTERN "*.png")

# The sample engine's sources, to rebuild it against sdk/ as a game
# maker's engine is built (sample/engine/CMakeLists.txt says how), with the
# scene it shows as the game holds it (code page 932), ready to be packed
# with pak.exe:
#   sample/engine/                  the engine's project
#   sample/data/script/scene.ini    its scene
install(DIRECTORY ${CMAKE_SOURCE_DIR}/sample/engine/ DESTINATION sample/engine)
install(FILES ${CMAKE_BINARY_DIR}/sample/data/script/scene.ini DESTINATION sample/data/script)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME ocgame-kit)
set(CPACK_PACKAGE_VENDOR "ocgame")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "The game launcher, the pak tool and a sample game, for game makers")
set(CPACK_PACKAGE_VERSION 1.00)
set(CPACK_PACKAGE_FILE_NAME ocgame-kit-${PRODUCT_ID}-${OC_KIT_ARCH})
set(OC_KIT_DIR ${CMAKE_BINARY_DIR}/kit CACHE PATH "Where the package target writes the kit")
set(CPACK_PACKAGE_DIRECTORY ${OC_KIT_DIR})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
# The programs ship without their symbols (pak.exe: 1.9 MB instead of 4 MB).
set(CPACK_STRIP_FILES ON)
include(CPack)
