# Writes a C++ header holding each template file's bytes as a std::string_view constant.
# Run as: cmake -DOUTPUT=<header> "-DTEMPLATES=<Name1>=<file1>|<Name2>=<file2>" -P embed_templates.cmake
# Every byte is written as a \xHH escape, so any content (quotes, backslashes, UTF-8)
# survives unchanged.
set(body "// Generated from clients/skill by embed_templates.cmake; do not edit.\n#pragma once\n\n#include <string_view>\n\nnamespace clients::skill_templates {\n")
string(REPLACE "|" ";" template_list "${TEMPLATES}")
foreach(entry IN LISTS template_list)
  string(REPLACE "=" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 file)
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR byte_count "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
  # One source line per 32 bytes of the file.
  string(REPEAT "\\\\x[0-9a-f][0-9a-f]" 32 line_pattern)
  string(REGEX REPLACE "(${line_pattern})" "\\1\"\n    \"" escaped "${escaped}")
  string(APPEND body "\ninline constexpr std::string_view k${name}{\n    \"${escaped}\",\n    ${byte_count}};\n")
endforeach()
string(APPEND body "\n}  // namespace clients::skill_templates\n")
file(WRITE "${OUTPUT}.new" "${body}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
