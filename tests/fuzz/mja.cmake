velmora_fuzzer(mja
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/mja_fuzzer.cpp
  DEPS velmora_video velmora_render)
