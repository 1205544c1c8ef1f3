# Cross build for 64-bit Windows with the MinGW-w64 compilers, the programs
# run under Wine: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_TRIPLE x86_64-w64-mingw32)
# The "-posix" flavour where there is one: GoogleTest needs std::mutex, which
# the "-win32" thread model of GCC before 13 lacks. With -static its thread
# library goes into the program; no DLL is needed for it.
find_program(VANDREL_MINGW_GXX NAMES ${MINGW_TRIPLE}-g++-posix ${MINGW_TRIPLE}-g++)
find_program(VANDREL_MINGW_GCC NAMES ${MINGW_TRIPLE}-gcc-posix ${MINGW_TRIPLE}-gcc)
set(CMAKE_C_COMPILER ${VANDREL_MINGW_GCC})
set(CMAKE_CXX_COMPILER ${VANDREL_MINGW_GXX})
set(CMAKE_RC_COMPILER ${MINGW_TRIPLE}-windres)

# Headers and libraries come from the cross tree only; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests and test discovery start the programs through Wine. WINEDEBUG=-all
# keeps Wine's own diagnostics out of the programs' output.
find_program(VANDREL_WINE NAMES wine wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(VANDREL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR env WINEDEBUG=-all ${VANDREL_WINE})
endif()
