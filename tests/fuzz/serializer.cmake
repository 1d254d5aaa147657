velmora_fuzzer(serializer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/serializer_fuzzer.cpp
  DEPS velmora_stream)
