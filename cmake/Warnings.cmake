# Warnings are errors on our own code. Targets call wrenfield_warnings(<target>).
function(wrenfield_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror
    -Wno-multichar -Wshadow=local -Wnon-virtual-dtor)
endfunction()

# A shared library of the maker's: built from platform/<name>/, headers from host/<name>/.
function(wrenfield_platform_library name)
  add_library(${name} SHARED ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/host
                                     PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  wrenfield_warnings(${name})
endfunction()
