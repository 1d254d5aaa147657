/* A native plug-in whose results cannot be freed by the engine: it exports no "Delete". */
const char* constant(const char* param) {
  (void)param;
  return "kept";
}
