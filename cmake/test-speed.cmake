# The test programs compile faster:
# - precompiled headers: GoogleTest, gmock, CLI11 and nlohmann/json are compiled once per tree
#   (nw_test_pch) and every test program that links GoogleTest reuses them; the window tests
#   reuse Qt's, compiled once by nw_gui_test_support;
# - unity builds for the test programs of several files whose file-local names do not clash
#   (NW_UNITY_TESTS; nw_unit_tests and nw_windows_tests are not among them: their files share
#   fixture names, or declare functions named like the core's).
# - the test code itself is compiled with -Og (NW_TEST_OG): about 40% less compile time than -O2,
#   while the code under test, in the libraries, keeps the tree's own optimisation.
# NW_PCH=OFF, NW_UNITY=OFF or NW_TEST_OG=OFF switch each off. The first two are applied by
# nw_speed_up_tests() at the end of tests/CMakeLists.txt to every test program there, new ones
# included; a program with compile options beyond its folder's keeps compiling its headers itself
# (a precompiled header must be used with the flags it was made with).
option(NW_PCH "Precompiled headers for the test programs" ON)
option(NW_UNITY "Unity builds for the test programs that allow them" ON)
option(NW_TEST_OG "Compile the test programs with -Og" ON)
if(NW_TEST_OG AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  # Included by tests/CMakeLists.txt before its targets: every target below tests/ gets it.
  add_compile_options(-Og)
endif()
set(NW_UNITY_TESTS nw_plan_unit_tests nw_front_end_tests nw_simulator_tests nw_win32_tests)

function(nw_add_test_pch)
  if(NOT NW_PCH)
    return()
  endif()
  find_package(CLI11 CONFIG REQUIRED)
  find_package(nlohmann_json 3 REQUIRED)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/nw_test_pch.cpp)
  file(WRITE ${source} "// The precompiled headers of the test programs are made with this file.\n")
  add_library(nw_test_pch OBJECT ${source})
  target_link_libraries(nw_test_pch PRIVATE nw_protocol GTest::gtest GTest::gmock CLI11::CLI11
                        nlohmann_json::nlohmann_json)
  target_precompile_headers(nw_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h> <CLI/CLI.hpp>
                            <nlohmann/json.hpp>)
  if(TARGET nw_gui_test_support)
    target_precompile_headers(nw_gui_test_support PRIVATE <QtWidgets> <QtTest>)
  endif()
endfunction()

# Walks `dir` and the folders below it.
function(nw_speed_up_tests dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(dir_options DIRECTORY ${dir} PROPERTY COMPILE_OPTIONS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "EXECUTABLE")
      continue()
    endif()
    get_target_property(libraries ${target} LINK_LIBRARIES)
    get_target_property(options ${target} COMPILE_OPTIONS)
    if(NOT options)
      set(options "")
    endif()
    if(NW_PCH AND options STREQUAL dir_options)
      if("nw_gui_test_support" IN_LIST libraries)
        set_target_properties(${target} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM nw_gui_test_support)
      elseif(libraries MATCHES "GTest::")
        set_target_properties(${target} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM nw_test_pch)
      endif()
    endif()
    if(NW_UNITY AND target IN_LIST NW_UNITY_TESTS)
      set_target_properties(${target} PROPERTIES UNITY_BUILD ON)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    nw_speed_up_tests(${subdir})
  endforeach()
endfunction()
