velmora_fuzzer(font_file
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/font_file_fuzzer.cpp
  DEPS velmora_text)
