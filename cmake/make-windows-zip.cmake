# Script mode (cmake -P), run by the windows-zip target: stages NAME/ under STAGE and zips it
# into OUTPUT_DIR/NAME.zip. Text files get Windows line ends. The licences of the statically
# linked runtime come from the copyright files of the Debian toolchain packages that built it.

set(dir ${STAGE}/${NAME})
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${dir}/licences)

foreach(program ${PROGRAMS})
  get_filename_component(file ${program} NAME)
  file(COPY_FILE ${program} ${dir}/${file})
  execute_process(COMMAND ${STRIP} --strip-all ${dir}/${file} COMMAND_ERROR_IS_FATAL ANY)
endforeach()

function(copy_text from to)
  if(NOT EXISTS ${from})
    message(FATAL_ERROR "${from} is missing: it is shipped in the zip")
  endif()
  file(READ ${from} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${to} "${text}")
endfunction()

copy_text(${README} ${dir}/README.txt)
copy_text(${SOURCE_DIR}/LICENSE ${dir}/LICENSE.txt)
copy_text(${SOURCE_DIR}/packaging/windows/THIRD-PARTY-NOTICES.txt
          ${dir}/licences/THIRD-PARTY-NOTICES.txt)
copy_text(/usr/share/doc/gcc-mingw-w64-base/copyright ${dir}/licences/gcc-runtime-libraries.txt)
copy_text(/usr/share/doc/mingw-w64-common/copyright ${dir}/licences/mingw-w64-runtime.txt)
copy_text(/usr/share/common-licenses/GPL-3 ${dir}/licences/GPL-3.txt)

file(MAKE_DIRECTORY ${OUTPUT_DIR})
file(REMOVE ${OUTPUT_DIR}/${NAME}.zip)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${OUTPUT_DIR}/${NAME}.zip --format=zip ${NAME}
                WORKING_DIRECTORY ${STAGE} COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "${OUTPUT_DIR}/${NAME}.zip")
