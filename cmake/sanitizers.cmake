if(BMP_SANITIZE OR BMP_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(BMP_FUZZ)
  # Coverage for every library the fuzz targets reach, the loaded module included.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
