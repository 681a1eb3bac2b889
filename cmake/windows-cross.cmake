# What a mingw-w64 cross build needs that the Linux build finds installed: the header-only
# libraries and GoogleTest. Included from the top-level CMakeLists.txt when building for Windows.

# CLI11 and nlohmann-json are header-only, but /usr/include also holds glibc's headers, which
# must never reach a Windows compile. A folder of links holds just those two.
set(NW_HEADER_ONLY_DIR ${CMAKE_BINARY_DIR}/header-only)
file(MAKE_DIRECTORY ${NW_HEADER_ONLY_DIR})
foreach(entry CLI nlohmann)
  if(EXISTS /usr/include/${entry})
    file(CREATE_LINK /usr/include/${entry} ${NW_HEADER_ONLY_DIR}/${entry} SYMBOLIC)
  endif()
endforeach()

# Code that includes them without naming a target (as on Linux, where they sit in /usr/include)
# finds them too.
include_directories(SYSTEM ${NW_HEADER_ONLY_DIR})
foreach(target CLI11::CLI11 nlohmann_json::nlohmann_json)
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${NW_HEADER_ONLY_DIR})
endforeach()

# find_package() resolves to targets this file defines: an empty config file per package.
# Its version is the installed package's (Debian's version file), or any version when absent.
function(nw_provide_package package)
  set(dir ${NW_HEADER_ONLY_DIR}/cmake/${package})
  file(WRITE ${dir}/${package}Config.cmake "# Targets defined by cmake/windows-cross.cmake.\n")
  set(version_file /usr/share/cmake/${package}/${package}ConfigVersion.cmake)
  if(EXISTS ${version_file})
    file(WRITE ${dir}/${package}ConfigVersion.cmake "include(${version_file})\n")
  else()
    file(WRITE ${dir}/${package}ConfigVersion.cmake "set(PACKAGE_VERSION_COMPATIBLE TRUE)\n")
  endif()
  set(${package}_DIR ${dir} CACHE PATH "" FORCE)
endfunction()
foreach(package CLI11 nlohmann_json)
  nw_provide_package(${package})
endforeach()

# GoogleTest built from Debian's sources with the cross compiler (the host's .a files are Linux
# objects). Test discovery would run Windows programs at build time: it runs at test time instead.
if(NW_BUILD_TESTS AND EXISTS /usr/src/googletest/CMakeLists.txt)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  foreach(library gtest gtest_main gmock gmock_main)
    if(NOT TARGET GTest::${library})
      add_library(GTest::${library} ALIAS ${library})
    endif()
  endforeach()
  nw_third_party_warnings(gtest gtest_main gmock gmock_main)
  nw_provide_package(GTest)
  set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
endif()
