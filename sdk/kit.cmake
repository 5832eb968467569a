# The SDK as the release kit ships it (its folder sdk/), laid out by the
# target sdk_kit in ${CMAKE_BINARY_DIR}/sdk-kit (Windows builds):
#
#   include/ocdata.h            the C interface
#   include/ocgame/<layer>/*.h  the C++ layer's public headers (file, text,
#                               error, platform), which include each other
#                               as "file/oc_file.h": add include/ocgame to
#                               the include path
#   lib/libocdata.a             the C interface and everything under it
#                               (C++ layer, zlib) in one static archive
#   lib/ocdata.dll              the C interface as a DLL, with its import
#                               libraries libocdata.dll.a (mingw) and
#                               ocdata.lib (MSVC)
#   lib/libocgame.a             the C++ layer (file, text, error, platform,
#                               zlib) in one static archive, for engines
#                               built with the same mingw-w64 toolchain
#   lib/cmake/OCGame/           the CMake package: find_package(OCGame)
#                               gives OCGame::ocdata, OCGame::ocdata_dll and
#                               OCGame::ocgame
#   cmake/mingw-i686.cmake, cmake/mingw-x86_64.cmake
#                               the build's own mingw-w64 toolchain files,
#                               for an engine's CMake project
#
# packaging.cmake installs the folder as the kit's sdk/. Nothing here is
# made at install time: the kit's tests read the same folder the kit packs.

set(OC_SDK_KIT ${CMAKE_BINARY_DIR}/sdk-kit)

# The C++ headers an engine needs to open and read files through OCFile:
# the file object and its settings, the lookup it throws from, the string
# type and its helpers, the errors thrown, and the platform interface the
# settings name. Internal headers (streams, the index reader, the writer,
# test support) stay out; the kit test compiles each shipped header on its
# own from the staged folder, so a missing include shows there.
set(OC_SDK_CXX_HEADERS
  file/oc_file.h
  file/file_settings.h
  file/path_helpers.h
  file/pak_lookup.h
  file/pak_format.h
  text/oc_string.h
  text/text_helpers.h
  text/profile_parser.h
  error/oc_exception.h
  error/oc_error_exception.h
  platform/platform.h)

# The C++ layer in one archive, put together like libocdata.a.
set(OC_SDK_OCGAME_ARCHIVE ${CMAKE_CURRENT_BINARY_DIR}/libocgame.a)
oc_merged_archive(ocgame_static ${OC_SDK_OCGAME_ARCHIVE}
  oc_file oc_pak_format oc_error oc_exception oc_text oc_platform)

# The package files. The config itself refuses an SDK of the other pointer
# size, in words that say which SDK and which build; the version file is
# arch-independent so that the config is loaded and can say it (the one
# write_basic_package_version_file makes otherwise only reports
# "version: 1.0 (32bit)" as not accepted).
include(CMakePackageConfigHelpers)
set(OC_SDK_VERSION 1.0)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(OC_SDK_ARCH_TEXT "32-bit Windows (i686)")
else()
  set(OC_SDK_ARCH_TEXT "64-bit Windows (x86_64)")
endif()
set(kit_cmake ${CMAKE_CURRENT_BINARY_DIR}/kit-cmake)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/OCGameConfig.cmake.in ${kit_cmake}/OCGameConfig.cmake @ONLY)
write_basic_package_version_file(${kit_cmake}/OCGameConfigVersion.cmake
  VERSION ${OC_SDK_VERSION} COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)

set(kit_headers)
set(kit_layers)
foreach(header ${OC_SDK_CXX_HEADERS})
  get_filename_component(layer ${header} DIRECTORY)
  list(APPEND kit_layers ${OC_SDK_KIT}/include/ocgame/${layer})
  list(APPEND kit_headers
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/${header} ${OC_SDK_KIT}/include/ocgame/${layer}/)
endforeach()
list(REMOVE_DUPLICATES kit_layers)

# The DLL ships without its symbols, as the kit's programs do (CPack strips
# those, which it installs as targets): 420 KB instead of 940 KB, most of
# it the debugging sections of the C++ runtime linked into it. The export
# table is not a symbol table and stays.
set(OC_SDK_STRIPPED_DLL ${CMAKE_CURRENT_BINARY_DIR}/kit-dll/ocdata.dll)
add_custom_command(TARGET ocdata POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/kit-dll
  COMMAND ${CMAKE_STRIP} --strip-unneeded -o ${OC_SDK_STRIPPED_DLL} $<TARGET_FILE:ocdata>
  VERBATIM)

# Copied at every build; copy_if_different leaves the files that did not
# change alone, so that a project built against the folder (the sample
# engine) rebuilds only when the SDK changed.
add_custom_target(sdk_kit ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${kit_layers} ${OC_SDK_KIT}/lib/cmake/OCGame
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_CURRENT_SOURCE_DIR}/include/ocdata.h ${OC_SDK_KIT}/include/
  ${kit_headers}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different
          ${OC_SDK_OCDATA_ARCHIVE} ${OC_SDK_OCGAME_ARCHIVE}
          ${OC_SDK_STRIPPED_DLL} $<TARGET_LINKER_FILE:ocdata> ${CMAKE_CURRENT_BINARY_DIR}/ocdata.lib
          ${OC_SDK_KIT}/lib/
  COMMAND ${CMAKE_COMMAND} -E copy_if_different
          ${kit_cmake}/OCGameConfig.cmake ${kit_cmake}/OCGameConfigVersion.cmake
          ${OC_SDK_KIT}/lib/cmake/OCGame/
  COMMAND ${CMAKE_COMMAND} -E make_directory ${OC_SDK_KIT}/cmake
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/cmake/toolchain-mingw-i686.cmake
          ${OC_SDK_KIT}/cmake/mingw-i686.cmake
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/cmake/toolchain-mingw-x86_64.cmake
          ${OC_SDK_KIT}/cmake/mingw-x86_64.cmake
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/include/ocdata.h
  COMMENT "Laying out the SDK in ${OC_SDK_KIT}"
  VERBATIM)
add_dependencies(sdk_kit ocdata ocdata_static ocgame_static)

# Programs that link the two static archives as an engine does, with the
# link needs the package names, for the notices check (kit-pages.cmake):
# their link maps show what linking an archive brings into a game. Not
# shipped.
set(OC_SDK_LINK_NEEDS -l:libstdc++.a -l:libwinpthread.a user32)
add_executable(ocdata_notices_probe notices_probe_ocdata.c)
target_include_directories(ocdata_notices_probe PRIVATE include)
target_compile_definitions(ocdata_notices_probe PRIVATE OCD_STATIC)
target_link_libraries(ocdata_notices_probe PRIVATE ${OC_SDK_OCDATA_ARCHIVE} ${OC_SDK_LINK_NEEDS})
add_dependencies(ocdata_notices_probe ocdata_static)
add_executable(ocgame_notices_probe notices_probe_ocgame.cpp)
target_include_directories(ocgame_notices_probe PRIVATE ${OC_SDK_KIT}/include/ocgame)
target_link_libraries(ocgame_notices_probe PRIVATE ${OC_SDK_OCGAME_ARCHIVE} ${OC_SDK_LINK_NEEDS})
add_dependencies(ocgame_notices_probe ocgame_static sdk_kit)
foreach(probe ocdata_notices_probe ocgame_notices_probe)
  oc_project_options(${probe})
endforeach()
