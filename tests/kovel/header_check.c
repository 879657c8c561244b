/* Compiled, never run: the public header as C99 and C++, and its layout on a 32-bit target. */
#include "kovel/Kv.h"

#include <stddef.h>

/* A false condition gives the typedef an array size of -1, which stops compilation; a true one
   declares an unused type and emits nothing. */
#define KV_CHECK(name, condition) typedef char name[(condition) ? 1 : -1]

#if defined(KV_EXPECT_32_BIT)
#if !defined(__SIZEOF_POINTER__) || __SIZEOF_POINTER__ != 4
#error "not compiled for a 32-bit target"
#endif
/* On a 32-bit target each of the seven fields takes one 4-byte word, in declaration order with no
   padding between them. */
KV_CHECK(handle_is_seven_words, sizeof(kv_handle) == 28);
KV_CHECK(address_buffer_first, offsetof(kv_handle, address_buffer) == 0);
KV_CHECK(id_copy_second, offsetof(kv_handle, id_copy) == 4);
KV_CHECK(request_third, offsetof(kv_handle, request) == 8);
KV_CHECK(step_status_fourth, offsetof(kv_handle, step_status) == 12);
KV_CHECK(body_fifth, offsetof(kv_handle, body) == 16);
KV_CHECK(body_len_sixth, offsetof(kv_handle, body_len) == 20);
KV_CHECK(stop_last, offsetof(kv_handle, stop) == 24);
#endif

/* Every export is declared with the expected type. */
static void uses_every_export(void) {
  kv_handle *h = kv_new();
  int32_t n = 0;
  const char *body = 0;
  /* A null callback of the kv_progress type, passed to kv_do3 below. */
  kv_progress progress = 0;
  (void)kv_init(h, "id");
  (void)kv_init_common(h, "http://h/");
  (void)kv_init_search(h, "q");
  (void)kv_proxy(h, "http://p:1");
  kv_set_range(h, "0");
  (void)kv_get_length(h, &n);
  (void)kv_do(h, &n, &body);
  (void)kv_do2(h, "f", 0, 1, &n, &body);
  (void)kv_do3(h, "f", 0, 2048, progress);
  {
    int64_t big = 0, done = 0, kept = 0;
    (void)kv_get_length64(h, &big);
    (void)kv_do_range(h, "f", 0, 1, &n, &done, &kept);
    (void)kv_do_part(h, 3, 0, &big, 1, &done);
  }
  kv_stop(h);
  n = kv_end_reason(h) == KV_END_DONE ? kv_end_status(h) : KV_END_BAD_CALL;
  (void)kv_random();
  (void)kv_random_2(0, 61);
  kv_finish(h);
  kv_delete(h);
}

/* Taking the address keeps the static function referenced, so every call in it is type-checked
   without the function ever running. */
void (*kv_header_check_keep)(void) = uses_every_export;
