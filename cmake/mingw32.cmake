# 32-bit Windows with MinGW-w64; programs run under wine.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(BMP_MINGW_TRIPLE i686-w64-mingw32)
set(BMP_WINE_ARCH win32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
