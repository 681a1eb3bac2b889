# The project's own code compiles without warnings: -Wall -Wextra everywhere, and with
# NW_WERROR=ON (make test, make check and every gate switch it on) any warning fails the build,
# on gcc, clang and both mingw toolchains. Third-party code built here (GoogleTest for Windows)
# is exempt: nw_third_party_warnings() switches it off for such targets.
option(NW_WERROR "Treat warnings in the project's own code as errors" OFF)
add_compile_options(-Wall -Wextra)
set(CMAKE_COMPILE_WARNING_AS_ERROR ${NW_WERROR})

function(nw_third_party_warnings)
  foreach(target ${ARGN})
    if(TARGET ${target})
      set_target_properties(${target} PROPERTIES COMPILE_WARNING_AS_ERROR OFF)
    endif()
  endforeach()
endfunction()
