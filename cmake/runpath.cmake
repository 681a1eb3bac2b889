# Where built and installed programs look for shared libraries: only in absolute folders.
#
# By default CMake links build-tree programs with a RUNPATH padded by empty entries (room for the
# install RPATH to be written in place at install time), and Qt's standard project setup adds
# $ORIGIN entries to the install RPATH. The loader takes an empty entry as the current folder, so
# a program started from a folder holding a file named like one of its libraries would load it.
#
# The project builds static libraries only, so programs need no path of ours: each is linked
# once with its final RUNPATH (the same in the build tree and installed), which holds only the
# absolute folders of libraries outside the system's own (a Qt under /opt, for example).
# scripts/test-runpath.sh checks every program.
set(CMAKE_BUILD_WITH_INSTALL_RPATH ON)
set(CMAKE_INSTALL_RPATH_USE_LINK_PATH ON)

# Drops every install RPATH entry that is not an absolute folder, in `dir` and below. Call it
# once at the end of the top-level CMakeLists.txt, after every target exists.
function(nw_absolute_runpaths dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
      get_target_property(rpath ${target} INSTALL_RPATH)
      if(rpath)
        list(FILTER rpath INCLUDE REGEX "^/")
        set_target_properties(${target} PROPERTIES INSTALL_RPATH "${rpath}")
      endif()
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    nw_absolute_runpaths(${subdir})
  endforeach()
endfunction()
