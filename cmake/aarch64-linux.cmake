# Linux on ARM64 with Debian's cross compiler; programs run under qemu-aarch64.
# The C and C++ runtimes come from the cross sysroot; libraries Debian has for
# arm64 (libpng for the tool) come from its multiarch folders, which the cross
# compiler searches after the sysroot.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(BMP_AARCH64_SYSROOT /usr/aarch64-linux-gnu)
# Programs are found on the build machine, libraries and headers for the target only.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
# The loader and the runtimes from the sysroot (-L); the sysroot's library
# folder comes first for the program too, so that the loader and the C
# library it finds are of one build whatever else is installed for arm64.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L ${BMP_AARCH64_SYSROOT} -E LD_LIBRARY_PATH=${BMP_AARCH64_SYSROOT}/lib)
