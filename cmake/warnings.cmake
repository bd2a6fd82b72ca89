# Warnings are errors everywhere; the module's own code also warns on
# narrowing conversions, since most of its numbers come from untrusted headers.
function(bmp_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Werror)
endfunction()

function(bmp_module_warnings target)
  bmp_warnings(${target})
  target_compile_options(${target} PRIVATE -Wconversion -Wcast-qual -Wold-style-cast
                                           $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor>)
endfunction()
