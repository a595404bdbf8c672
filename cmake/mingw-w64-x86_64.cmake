# Cross build for 64-bit Windows with Debian's mingw-w64. The posix thread flavour is the
# one with std::thread and std::mutex (GoogleTest needs them). Everything is linked
# statically, so the program is one .exe that needs no DLL beyond Windows' own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TOLVEK_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TOLVEK_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TOLVEK_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${TOLVEK_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TOLVEK_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Keeps the Linux Qt and GoogleTest packages out of this build.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
