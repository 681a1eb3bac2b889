# Shared by the mingw-w64 toolchain files; NW_MINGW_TRIPLET names the target.
set(CMAKE_C_COMPILER ${NW_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${NW_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${NW_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${NW_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows 7 API level (WSAPoll, inet_pton), and windows.h without the parts whose macros clash
# with ordinary names (SetForm, interface, min, max). The runtime is linked in so each .exe runs
# alone.
set(NW_WINDOWS_DEFINES "-D_WIN32_WINNT=0x0601 -DWIN32_LEAN_AND_MEAN -DNOMINMAX")
set(CMAKE_C_FLAGS_INIT "${NW_WINDOWS_DEFINES}")
set(CMAKE_CXX_FLAGS_INIT "${NW_WINDOWS_DEFINES}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# 64-bit programs run through Wine on this machine; 32-bit ones are built only.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  find_program(NW_WINE64 wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
  if(NW_WINE64)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${NW_WINE64})
  endif()
endif()
