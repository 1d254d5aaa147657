velmora_fuzzer(save
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/save_fuzzer.cpp
  DEPS velmora_engine)
