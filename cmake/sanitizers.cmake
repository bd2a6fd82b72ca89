if(BMP_SANITIZE OR BMP_FUZZ)
  # Interface tables are called through the generic first three slots by every
  # host (QueryInterface hands out untyped pointers), so the check that a call
  # through a function pointer matches the callee's exact type is left out.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=function -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
# Coverage and compare tracing go into the module alone (bmp_fuzz_coverage):
# the fuzzer then steers by the module's branches, and the reference host,
# the test support and the fuzz targets' own checks run at full speed.
function(bmp_fuzz_coverage target)
  if(BMP_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()
