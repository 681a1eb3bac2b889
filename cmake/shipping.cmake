# What each shipped program carries beyond its code: the version, the manual pages, the files
# `cmake --install` puts in place, and the packages made from them (Debian packages on Linux,
# zips on Windows). Included at the end of the top-level CMakeLists.txt, once every target exists.

nw_add_version(nodewright-cli "Nodewright command-line tool")
nw_add_version(nodewright-sim "Nodewright module simulator")
target_link_libraries(nw_sim PRIVATE nw_version)  # its option parser answers --version

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/windows-zip.cmake)
else()
  include(${CMAKE_CURRENT_LIST_DIR}/manpages.cmake)
  include(${CMAKE_CURRENT_LIST_DIR}/install-linux.cmake)
  include(${CMAKE_CURRENT_LIST_DIR}/packaging.cmake)
endif()
