velmora_fuzzer(http_request
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/http_request_fuzzer.cpp
  DEPS velmora_net)
velmora_fuzzer(http_response
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/http_response_fuzzer.cpp
  DEPS velmora_net)
