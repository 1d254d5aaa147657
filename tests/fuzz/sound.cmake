velmora_fuzzer(wav
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/wav_fuzzer.cpp
  DEPS velmora_sound)
velmora_fuzzer(ogg
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ogg_fuzzer.cpp
  DEPS velmora_sound)
