# Shared by the mingw-w64 toolchain files; NW_MINGW_TRIPLET names the target.
set(CMAKE_C_COMPILER ${NW_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${NW_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${NW_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${NW_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The runtime is linked in so each .exe runs alone.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# 64-bit programs run through Wine on this machine; 32-bit ones are built only.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  find_program(NW_WINE64 wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
  if(NW_WINE64)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${NW_WINE64})
  endif()
endif()
