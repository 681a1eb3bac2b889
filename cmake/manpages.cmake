# Manual pages made by help2man from each program's own --help and --version, plus the text in
# man/<program>.h2m that the help does not give; gzipped for installing. Linux builds only: the
# programs must run on the build machine.

option(NW_BUILD_MAN "Build the manual pages with help2man" ON)
find_program(NW_HELP2MAN help2man)
find_program(NW_GZIP gzip)
set(NW_MAN_DIR ${CMAKE_BINARY_DIR}/man)

set(NW_MAN_PAGES_BUILT OFF)
if(NW_BUILD_MAN AND NOT CMAKE_CROSSCOMPILING AND NOT NW_SANITIZE)
  if(NW_HELP2MAN AND NW_GZIP)
    set(NW_MAN_PAGES_BUILT ON)
  else()
    message(STATUS "help2man or gzip not found: no manual pages (scripts/install-deps.sh)")
  endif()
endif()

# nw_add_man_page(TARGET NAME "what it is" HELP_OPTION --help [ENV VAR=VALUE...])
# Writes ${NW_MAN_DIR}/TARGET.1 and TARGET.1.gz and installs the latter with COMPONENT.
function(nw_add_man_page target)
  cmake_parse_arguments(PARSE_ARGV 1 MAN "" "NAME;HELP_OPTION;COMPONENT" "ENV")
  if(NOT NW_MAN_PAGES_BUILT)
    return()
  endif()
  set(include ${PROJECT_SOURCE_DIR}/man/${target}.h2m)
  set(page ${NW_MAN_DIR}/${target}.1)
  add_custom_command(
    OUTPUT ${page} ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${NW_MAN_DIR}
    COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 ${MAN_ENV}
            ${NW_HELP2MAN} --no-info --section=1 --name=${MAN_NAME}
            --help-option=${MAN_HELP_OPTION} --include=${include}
            "--source=Nodewright ${PROJECT_VERSION}" "--manual=Nodewright manual" --output=${page} $<TARGET_FILE:${target}>
    COMMAND ${NW_GZIP} -9nkf ${page}
    DEPENDS ${target} ${include}
    COMMENT "Manual page ${target}(1)"
    VERBATIM)
  add_custom_target(${target}-man ALL DEPENDS ${page}.gz)
  add_dependencies(nw-installed ${target}-man)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${MAN_COMPONENT})
endfunction()
