# Turns a UTF-8 text file into a C++ source defining one function that returns its bytes.
# Usage: cmake -DINPUT=file -DOUTPUT=file.cpp -DSYMBOL=Name -P EmbedText.cmake
file(READ "${INPUT}" _hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${INPUT}; do not edit.\n#include <string_view>\n"
"namespace { const unsigned char kData[] = {${_bytes} 0x00}; }\n"
"std::string_view ${SYMBOL}() { return {reinterpret_cast<const char*>(kData), sizeof(kData) - 1}; }\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
