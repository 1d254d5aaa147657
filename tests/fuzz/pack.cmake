velmora_fuzzer(pack
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pack_fuzzer.cpp
  DEPS velmora_pack)
