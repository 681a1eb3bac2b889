# The Windows zip: `cmake --build <dir> --target windows-zip` (run by `make windows`) writes
# dist/nodewright-<version>-win64.zip or -win32.zip with every Windows program of this build,
# stripped, a README for Windows users and the licence texts.

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(NW_ZIP_ARCH win64)
else()
  set(NW_ZIP_ARCH win32)
endif()
set(NW_ZIP_NAME nodewright-${PROJECT_VERSION}-${NW_ZIP_ARCH})

# The executable targets of a directory and of all below it that build `${exe}.exe`.
function(nw_targets_building exe dir out)
  set(found "")
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    get_target_property(output ${target} OUTPUT_NAME)
    if(NOT output)
      set(output ${target})
    endif()
    if(type STREQUAL "EXECUTABLE" AND output STREQUAL exe)
      list(APPEND found ${target})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    nw_targets_building(${exe} ${subdir} below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The desktop window joins the zip once this build makes a nodewright.exe, whatever its target.
set(nw_zip_programs nodewright-cli nodewright-sim)
if(TARGET nodewright-web)
  list(APPEND nw_zip_programs nodewright-web)
endif()
nw_targets_building(nodewright ${PROJECT_SOURCE_DIR} nw_window_targets)
list(APPEND nw_zip_programs ${nw_window_targets})
set(nw_zip_files "")
foreach(program ${nw_zip_programs})
  list(APPEND nw_zip_files $<TARGET_FILE:${program}>)
endforeach()

configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt
               ${CMAKE_BINARY_DIR}/packaging/README.txt @ONLY)

add_custom_target(windows-zip
  COMMAND ${CMAKE_COMMAND} -DNAME=${NW_ZIP_NAME} -DSTAGE=${CMAKE_BINARY_DIR}/zip
          -DOUTPUT_DIR=${PROJECT_SOURCE_DIR}/dist -DSTRIP=${CMAKE_STRIP}
          "-DPROGRAMS=${nw_zip_files}"
          -DREADME=${CMAKE_BINARY_DIR}/packaging/README.txt
          -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
          -P ${CMAKE_CURRENT_LIST_DIR}/make-windows-zip.cmake
  DEPENDS ${nw_zip_programs}
  COMMENT "dist/${NW_ZIP_NAME}.zip"
  VERBATIM)
