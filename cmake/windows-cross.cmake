# What a mingw-w64 cross build needs that the Linux build finds installed: the header-only
# libraries and GoogleTest. Included from the top-level CMakeLists.txt when building for Windows.

# CLI11, nlohmann-json and the parts of Boost the web server uses (Beast, Asio and System) are
# header-only, but /usr/include also holds glibc's headers, which must never reach a Windows
# compile. A folder of links holds just those three.
set(NW_HEADER_ONLY_DIR ${CMAKE_BINARY_DIR}/header-only)
file(MAKE_DIRECTORY ${NW_HEADER_ONLY_DIR})
foreach(entry CLI nlohmann boost)
  if(EXISTS /usr/include/${entry})
    file(CREATE_LINK /usr/include/${entry} ${NW_HEADER_ONLY_DIR}/${entry} SYMBOLIC)
  endif()
endforeach()

# Code that includes them without naming a target (as on Linux, where they sit in /usr/include)
# finds them too.
include_directories(SYSTEM ${NW_HEADER_ONLY_DIR})
foreach(target CLI11::CLI11 nlohmann_json::nlohmann_json Boost::headers)
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${NW_HEADER_ONLY_DIR})
endforeach()

# find_package() resolves to targets this file defines: an empty config file per package.
# Its version is the installed package's (Debian's version file, the newest when there are
# several), or any version when absent.
function(nw_provide_package package)
  set(dir ${NW_HEADER_ONLY_DIR}/cmake/${package})
  file(WRITE ${dir}/${package}Config.cmake "# Targets defined by cmake/windows-cross.cmake.\n")
  file(GLOB version_file /usr/share/cmake/${package}/${package}ConfigVersion.cmake
       /usr/lib/*/cmake/${package}-*/${package}ConfigVersion.cmake)
  list(SORT version_file)
  list(POP_BACK version_file version_file)
  if(EXISTS ${version_file})
    file(WRITE ${dir}/${package}ConfigVersion.cmake "include(${version_file})\n")
  else()
    file(WRITE ${dir}/${package}ConfigVersion.cmake "set(PACKAGE_VERSION_COMPATIBLE TRUE)\n")
  endif()
  set(${package}_DIR ${dir} CACHE PATH "" FORCE)
endfunction()
foreach(package CLI11 nlohmann_json Boost)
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
