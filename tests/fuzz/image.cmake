velmora_fuzzer(image_png
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/image_png_fuzzer.cpp
  DEPS velmora_image velmora_render)
velmora_fuzzer(image_jpg
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/image_jpg_fuzzer.cpp
  DEPS velmora_image velmora_render)
