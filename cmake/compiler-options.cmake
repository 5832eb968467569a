# Options every target of the project shares. Third-party code (GoogleTest)
# is built without them.

# Our sources are UTF-8; the system's text is code page 932. Narrow string
# literals become code page 932 bytes, so a Japanese message in the source
# is the exact byte sequence the program shows. clang (the fuzz build) knows
# no execution charset but UTF-8: there the Japanese messages stay UTF-8,
# which no fuzzed reader looks at.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(OC_CHARSET_OPTIONS -finput-charset=UTF-8 -fexec-charset=CP932)
else()
  set(OC_CHARSET_OPTIONS)
endif()

set(OC_WARNING_OPTIONS -Wall -Wextra)
if(OC_WERROR)
  list(APPEND OC_WARNING_OPTIONS -Werror)
endif()

if(OC_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(OC_FUZZ)
  # The fuzz build refuses single allocations of file data above 64 MiB
  # (page memory for an index, the buffer of a compressed entry), as a
  # machine with little memory would: the readers' answer to a hostile size
  # is then tested in microseconds instead of seconds.
  add_compile_definitions(OC_FUZZ_MEMORY_LIMIT=0x4000000u)
endif()

if(WIN32)
  # Only system DLLs at run time: no libgcc, libstdc++ or winpthread DLLs.
  add_link_options(-static -static-libgcc -static-libstdc++)
  # Windows.h without its min/max macros and the rarely used APIs.
  add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX)
endif()

# oc_project_options(target): warnings and the code page of the literals.
function(oc_project_options target)
  target_compile_options(${target} PRIVATE ${OC_WARNING_OPTIONS} ${OC_CHARSET_OPTIONS})
endfunction()

# oc_def_names_stdcall(target): a DLL whose .def file names __stdcall
# functions by their plain names (engine_run). On i686 the compiler calls
# them engine_run@12; the linker matches the two without a warning.
function(oc_def_names_stdcall target)
  if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4)
    target_link_options(${target} PRIVATE -Wl,--enable-stdcall-fixup)
  endif()
endfunction()
