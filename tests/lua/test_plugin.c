/* A native plug-in: text in, text out, freed by its own "Delete". */
#include <stdlib.h>
#include <string.h>

char* echo(const char* param) {
  const size_t length = strlen(param);
  char* result = malloc(length + 6);
  if (result == NULL) return NULL;
  memcpy(result, "echo:", 5);
  memcpy(result + 5, param, length + 1);
  return result;
}

char* nothing(const char* param) {
  (void)param;
  return NULL;
}

void Delete(char* text) { free(text); }
