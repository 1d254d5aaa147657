velmora_fuzzer(font_rft
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/font_rft_fuzzer.cpp
  DEPS velmora_text)
