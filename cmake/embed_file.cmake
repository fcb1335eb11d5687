# Writes a C++ source that holds one file of the tree as a string:
#   cmake -DINPUT=file -DOUTPUT=file.cpp -DNAME=kName -P embed_file.cmake
# The bytes are written as numbers, so that no byte of the file can end the
# string or be read as an escape; the string_view NAME (namespace vexo)
# holds them, without a terminating zero.
file(READ "${INPUT}" bytes HEX)
string(LENGTH "${bytes}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," numbers "${bytes}")
# Twenty bytes a line.
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){20})" "\\1\n    " numbers "${numbers}")
get_filename_component(shown "${INPUT}" NAME)
file(WRITE "${OUTPUT}"
  "// Made from ${shown} by cmake/embed_file.cmake: do not edit.\n"
  "#include <string_view>\n\nnamespace vexo {\n\nextern const std::string_view ${NAME};\n\n"
  "namespace {\nconst char kBytes[] = {\n    ${numbers}0};\n}  // namespace\n\n"
  "const std::string_view ${NAME}(kBytes, ${size});\n\n}  // namespace vexo\n")
