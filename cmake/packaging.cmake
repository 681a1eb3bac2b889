# The Debian packages (`make package`, scripts/package.sh): one per install component,
# nodewright-cli (command-line tool and simulator, no Qt) and nodewright (the desktop tool).

set(NW_PACKAGE_MAINTAINER
    "Nodewright maintainers <maintainers@users.noreply.c-seed-f5f95344.example>"
    CACHE STRING "Maintainer field of the Debian packages")

# A new version needs its changelog entry and AppStream release first: both are shipped.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/debian/changelog nw_changelog_top LIMIT_COUNT 1)
if(NOT nw_changelog_top MATCHES "^nodewright \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/debian/changelog does not start with version ${PROJECT_VERSION}")
endif()
file(READ ${PROJECT_SOURCE_DIR}/packaging/linux/nodewright.metainfo.xml nw_metainfo)
if(NOT nw_metainfo MATCHES "<release version=\"${PROJECT_VERSION}\"")
  message(FATAL_ERROR "packaging/linux/nodewright.metainfo.xml has no release ${PROJECT_VERSION}")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nodewright)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the Nodewright developers")
set(CPACK_PACKAGE_CONTACT "${NW_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL cli)
if(TARGET nodewright)
  list(APPEND CPACK_COMPONENTS_ALL gui)
endif()
if(TARGET nodewright-web)
  list(APPEND CPACK_COMPONENTS_ALL web)
endif()

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${NW_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

set(CPACK_DEBIAN_CLI_PACKAGE_NAME nodewright-cli)
set(CPACK_DEBIAN_CLI_PACKAGE_SECTION net)
set(CPACK_DEBIAN_CLI_DESCRIPTION
    "find and configure Ethernet network modules from a terminal
Nodewright finds small Ethernet network modules on the local network by UDP
broadcast, lists them, reads and writes their network configuration (name,
work mode, IP address, mask, gateway, port, target IP address and port) and
resets them.

This package holds the command-line tool nodewright-cli, with human or JSON
output for scripts, and nodewright-sim, a simulator of modules for trying the
tool and testing scripts without hardware.")

set(CPACK_DEBIAN_GUI_PACKAGE_NAME nodewright)
set(CPACK_DEBIAN_GUI_PACKAGE_SECTION net)
set(CPACK_DEBIAN_GUI_PACKAGE_SUGGESTS "nodewright-cli")
set(CPACK_DEBIAN_GUI_DESCRIPTION
    "find and configure Ethernet network modules in a window
Nodewright finds small Ethernet network modules on the local network by UDP
broadcast, lists them, reads and writes their network configuration (name,
work mode, IP address, mask, gateway, port, target IP address and port) and
resets them.

This package holds the desktop tool, in English and Simplified Chinese. The
nodewright-cli package offers the same operations from a terminal.")

set(CPACK_DEBIAN_WEB_PACKAGE_NAME nodewright-web)
set(CPACK_DEBIAN_WEB_PACKAGE_SECTION net)
set(CPACK_DEBIAN_WEB_DESCRIPTION
    "find and configure Ethernet network modules from a browser
Nodewright finds small Ethernet network modules on the local network by UDP
broadcast, reads and writes their network configuration and resets them.

This package holds nodewright-web, which a gateway on the modules' segment
runs: one page (English and Simplified Chinese) and a JSON API, with tokens,
TLS, an audit log with undo, plans and backups. A systemd unit is installed
but not enabled; state is kept in /var/lib/nodewright-web.")

include(CPack)
