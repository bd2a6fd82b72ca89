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
# The per-pixel and per-byte loops (row kernels, RLE runs, the dither) keep
# their edges but trace no compares: there a compare runs for every pixel,
# tracing it costs more than all else a run does, and the values it would
# steer by are pixels, not header fields.
function(bmp_fuzz_untraced_compares target)
  if(BMP_FUZZ)
    set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target}
                                PROPERTIES COMPILE_OPTIONS -fno-sanitize-coverage=trace-cmp)
  endif()
endfunction()
