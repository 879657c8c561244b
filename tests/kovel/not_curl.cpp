// Built as a library named libcurl.so.4 that holds none of curl's functions.
extern "C" __attribute__((visibility("default"))) int kovel_test_not_curl(void) {
  return 0;
}
