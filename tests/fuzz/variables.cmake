velmora_fuzzer(evaluate SOURCES ${CMAKE_CURRENT_LIST_DIR}/evaluate_fuzz.cpp DEPS velmora_variables)
