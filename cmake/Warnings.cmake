# Warnings on our own code. Targets call wrenfield_warnings(<target>). They are errors only with
# WRENFIELD_WERROR, which our scripts and CI turn on; a plain configure (a packager's build, another
# compiler or version with warnings of its own) builds with them as warnings.
option(WRENFIELD_WERROR "Treat compiler warnings on Wrenfield's own code as errors" OFF)

function(wrenfield_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-multichar -Wnon-virtual-dtor)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wshadow=local)
  endif()
  if(WRENFIELD_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# A shared library of the maker's: built from platform/<name>/, headers from host/<name>/.
# Installed beside the plug-in, each finds the others there through $ORIGIN.
function(wrenfield_platform_library name)
  add_library(${name} SHARED ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/host
                                     PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  set_target_properties(${name} PROPERTIES INSTALL_RPATH "$ORIGIN")
  wrenfield_warnings(${name})
endfunction()
