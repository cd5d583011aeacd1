# Cross-compiles for 64-bit Windows with Debian's mingw-w64 compilers (the posix thread model,
# which C++ threads and Qt need).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TULVO_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TULVO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TULVO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TULVO_MINGW_TRIPLE}-windres)

# Headers and libraries come from the mingw sysroot only; programs run on the build machine.
# Packages are looked for in CMAKE_PREFIX_PATH as given, so a Qt built for Windows outside the
# sysroot is found without copying it in.
set(CMAKE_FIND_ROOT_PATH /usr/${TULVO_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
