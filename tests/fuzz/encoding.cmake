velmora_fuzzer(encoding
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/encoding_fuzzer.cpp
  DEPS velmora_file)
