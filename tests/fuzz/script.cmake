velmora_fuzzer(script_text
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/script_text_fuzzer.cpp
  DEPS velmora_script)
velmora_fuzzer(script_compiled
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/script_compiled_fuzzer.cpp
  DEPS velmora_script)
