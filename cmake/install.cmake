# Installation and the Debian package. `cmake --install` puts bmpcodec in
# bin/ and the module where the program looks for it: lib/bmpcodec/ on Linux
# (found relative to the program), beside the program on Windows. Each part
# is a component of its own, so that other parts can join the package (the
# Python package installs itself, python/CMakeLists.txt).

if(WIN32)
  install(TARGETS bmpcodec RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT module)
else()
  install(TARGETS bmpcodec LIBRARY DESTINATION ${BMP_MODULE_INSTALL_DIR} COMPONENT module
                           NAMELINK_SKIP)
endif()
if(BMP_TOOL)
  install(TARGETS bmpcodec_tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)
endif()

set(CPACK_PACKAGE_NAME bmpcodec)
set(CPACK_PACKAGE_VENDOR "bmpcodec developers")
set(CPACK_PACKAGE_CONTACT "bmpcodec developers <bmpcodec@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "BMP codec module and the bmpcodec converter")
set(CPACK_PACKAGE_DESCRIPTION
    "The BMP codec plug-in module, and bmpcodec, a command-line program that loads it as a host application does to convert BMP files to and from PNG, PPM and PAM.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The libraries the program and the module need, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(BMP_PYTHON)
  string(APPEND CPACK_PACKAGE_DESCRIPTION
         " With the bmpcodec Python package: BMP files to and from NumPy arrays through the module, a Pillow plug-in, and batch conversion on a Dask cluster.")
  # The interpreter the extension was built for, and what the package's
  # parts import beyond it: NumPy always, Pillow and Dask for the plug-in
  # and the batch.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "python3 (>= ${BMP_PYTHON_VERSION}), python3 (<< ${BMP_PYTHON_NEXT_VERSION}), python3-numpy")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "python3-pil, python3-distributed")
endif()
include(CPack)
