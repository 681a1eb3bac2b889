# The one version every program reports: the CMake project's. Programs link nw_version for the
# header nodewright_version.h; on Windows they also get a version resource.

set(NW_COPYRIGHT "Copyright (c) 2026 the Nodewright developers")

set(NW_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/nodewright_version.h.in
               ${NW_GENERATED_DIR}/nodewright_version.h @ONLY)
add_library(nw_version INTERFACE)
target_include_directories(nw_version INTERFACE ${NW_GENERATED_DIR})

if(WIN32)
  enable_language(RC)
endif()

# Gives a program the version header and, on Windows, a VERSIONINFO resource that names it.
function(nw_add_version target description)
  target_link_libraries(${target} PRIVATE nw_version)
  if(NOT WIN32)
    return()
  endif()
  set(NW_RC_NAME ${target})
  set(NW_RC_FILE_NAME ${target}.exe)
  set(NW_RC_DESCRIPTION "${description}")
  set(rc ${NW_GENERATED_DIR}/${target}-version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/resources/windows/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
