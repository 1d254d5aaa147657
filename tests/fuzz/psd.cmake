velmora_fuzzer(psd
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/psd_fuzzer.cpp
  DEPS velmora_image velmora_render)
