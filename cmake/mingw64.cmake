# 64-bit Windows with MinGW-w64; programs run under wine's 64-bit loader.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(BMP_MINGW_TRIPLE x86_64-w64-mingw32)
set(BMP_WINE_ARCH win64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
