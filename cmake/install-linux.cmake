# What `cmake --install` puts in place on Linux, in two components that become the two Debian
# packages: "cli" (nodewright-cli, nodewright-sim) and "gui" (the desktop tool).
include(GNUInstallDirs)

set(NW_DOC_SOURCES ${PROJECT_SOURCE_DIR}/packaging/debian)

# The changelog as Debian keeps it: gzip without name or time stamp.
set(NW_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(
  OUTPUT ${NW_CHANGELOG_GZ}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" sh ${NW_DOC_SOURCES}/changelog ${NW_CHANGELOG_GZ}
  DEPENDS ${NW_DOC_SOURCES}/changelog
  VERBATIM)
add_custom_target(nw-changelog ALL DEPENDS ${NW_CHANGELOG_GZ})

# Everything installed that the build makes: scripts/package.sh builds this, not every target.
add_custom_target(nw-installed ALL DEPENDS nw-changelog)

# share/doc/<package>: copyright and changelog, as every Debian package has them.
function(nw_install_package_doc package component)
  install(FILES ${NW_DOC_SOURCES}/copyright ${NW_CHANGELOG_GZ}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endfunction()

# The command-line tool and the simulator.
add_dependencies(nw-installed nodewright-cli nodewright-sim)
install(TARGETS nodewright-cli nodewright-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        COMPONENT cli)
install(FILES ${PROJECT_SOURCE_DIR}/completion/nodewright-cli.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME nodewright-cli COMPONENT cli)
nw_add_man_page(nodewright-cli NAME "find network modules, read and write their configuration"
                HELP_OPTION --help-all COMPONENT cli)
nw_add_man_page(nodewright-sim NAME "simulated network modules for tests and demos"
                HELP_OPTION --help COMPONENT cli)
nw_install_package_doc(nodewright-cli cli)

# The desktop tool: program, desktop entry, icons, AppStream metadata.
if(TARGET nodewright)
  add_dependencies(nw-installed nodewright)
  install(TARGETS nodewright RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT gui)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/nodewright.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT gui)
  foreach(size 16 22 24 32 48 64 128 256)
    install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/${size}x${size}/nodewright.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT gui)
  endforeach()
  install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/nodewright.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT gui)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/nodewright.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT gui)
  # The window answers --help without a display on the offscreen platform.
  nw_add_man_page(nodewright NAME "find network modules and configure them in a window"
                  HELP_OPTION --help COMPONENT gui ENV QT_QPA_PLATFORM=offscreen)
  nw_install_package_doc(nodewright gui)
endif()

# The web page's gateway: program, manual page and a systemd unit (installed, not enabled).
if(TARGET nodewright-web)
  add_dependencies(nw-installed nodewright-web)
  install(TARGETS nodewright-web RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT web)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/nodewright-web.service
          DESTINATION /lib/systemd/system COMPONENT web)
  nw_add_man_page(nodewright-web NAME "find and configure network modules from a browser"
                  HELP_OPTION --help COMPONENT web)
  nw_install_package_doc(nodewright-web web)
endif()
