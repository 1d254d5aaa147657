# cmake -DIN=docs/tags.md -DOUT=file.cpp -P lint_embed_reference.cmake
# Copies the tag reference into a C++ source so the installed tool needs no data files.
file(READ "${IN}" text)
file(WRITE "${OUT}.tmp"
  "// Generated from docs/tags.md by tools/lint_embed_reference.cmake; do not edit.\n"
  "#include \"lint_tag_reference.h\"\n\n"
  "namespace velmora::tool {\n\n"
  "std::string_view builtinTagReferenceText() {\n"
  "  static constexpr char kText[] = R\"velmora_tags(${text})velmora_tags\";\n"
  "  return {kText, sizeof kText - 1};\n"
  "}\n\n"
  "}  // namespace velmora::tool\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
