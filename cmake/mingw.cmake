# Windows with MinGW-w64, for the triple BMP_MINGW_TRIPLE (set by mingw32.cmake
# or mingw64.cmake); programs run under wine, BMP_WINE_ARCH (win32 or win64)
# choosing its loader and prefix.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${BMP_MINGW_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${BMP_MINGW_TRIPLE}-g++)
set(CMAKE_RC_COMPILER ${BMP_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${BMP_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# The C++ runtime is linked in, so that programs and the DLL need only system DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_CROSSCOMPILING_EMULATOR env BMP_WINE_ARCH=${BMP_WINE_ARCH} ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
