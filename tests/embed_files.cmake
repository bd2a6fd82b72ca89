# Writes OUTPUT: a C++ table {name, bytes} of every file in DIRECTORY except
# README.md, so that test programs on every target carry the files inside.
file(GLOB files LIST_DIRECTORIES false "${DIRECTORY}/*")
list(FILTER files EXCLUDE REGEX "README\\.md$")
list(SORT files)
set(body "")
foreach(path IN LISTS files)
  get_filename_component(name "${path}" NAME)
  file(READ "${path}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND body "    {\"${name}\", {${bytes}}},\n")
endforeach()
file(WRITE "${OUTPUT}.new" "// Generated from ${DIRECTORY}; do not edit.\n#include \"tests/support/embedded_files.h\"\n\nconst std::vector<EmbeddedFile>& ${TABLE}() {\n    static const std::vector<EmbeddedFile> files = {\n${body}    };\n    return files;\n}\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
