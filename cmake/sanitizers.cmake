if(BMP_SANITIZE OR BMP_FUZZ)
  # Interface tables are called through the generic first three slots by every
  # host (QueryInterface hands out untyped pointers), so the check that a call
  # through a function pointer matches the callee's exact type is left out.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=function -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(BMP_FUZZ)
  # Coverage for every library the fuzz targets reach, the loaded module included.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
