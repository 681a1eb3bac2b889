# Every compile of every build tree (Linux, sanitizers, both mingw toolchains) goes through
# Debian's ccache, with its cache outside the clone so that a second CI run on the same machine,
# or a clone in another folder, reuses it: paths below the source folder are hashed relative to
# it (CCACHE_BASEDIR) and the build folder is not hashed at all (CCACHE_NOHASHDIR).
# NW_CCACHE_DIR (cache variable or environment) picks the folder; default
# /var/cache/nodewright/ccache, or ~/.cache/nodewright/ccache where that cannot be written.
# A launcher given on the command line (-DCMAKE_CXX_COMPILER_LAUNCHER=...) is kept as it is.
option(NW_CCACHE "Compile through ccache" ON)
find_program(NW_CCACHE_PROGRAM ccache)

if(NOT DEFINED NW_CCACHE_DIR)
  if(DEFINED ENV{NW_CCACHE_DIR})
    set(nw_ccache_default "$ENV{NW_CCACHE_DIR}")
  else()
    set(nw_ccache_default /var/cache/nodewright/ccache)
  endif()
  execute_process(COMMAND mkdir -p ${nw_ccache_default} RESULT_VARIABLE nw_mkdir_failed
                  OUTPUT_QUIET ERROR_QUIET)
  if(nw_mkdir_failed OR NOT IS_DIRECTORY ${nw_ccache_default})
    set(nw_ccache_default "$ENV{HOME}/.cache/nodewright/ccache")
  endif()
  set(NW_CCACHE_DIR ${nw_ccache_default} CACHE PATH "ccache's folder (outside the clone)")
endif()

if(NW_CCACHE AND NW_CCACHE_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  # pch_defines and time_macros: the precompiled headers of the tests are cacheable too.
  set(nw_launcher env CCACHE_DIR=${NW_CCACHE_DIR} CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}
      CCACHE_NOHASHDIR=1 CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${NW_CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${nw_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${nw_launcher})
  message(STATUS "ccache: ${NW_CCACHE_DIR}")
endif()
