/* kovel: the request library of GlimmerFetch.
 *
 * Every exchange with the video service goes through a kv_handle: make it (kv_new), prepare one
 * request on it (kv_init, kv_init_common or kv_init_search), optionally set a proxy (kv_proxy) and a
 * range (kv_set_range), run it once (kv_get_length, kv_get_length64, kv_do, kv_do2, kv_do3,
 * kv_do_range or kv_do_part), then kv_finish and kv_delete. kv_finish and kv_delete accept a handle in any state,
 * also after a failed preparation.
 *
 * Results: -1 failure, -2 stopped (kv_do2, kv_do_range and kv_do_part; the other runs fail with -1 when
 * stopped), -3 range refused (kv_do_range and kv_do_part), -4 range ignored (kv_do_part); success is 1
 * for kv_init and kv_proxy, 0 for the others.
 * After a run, kv_end_reason tells why it ended and kv_end_status the final answer's status.
 * Nothing is printed or logged. Texts passed in belong to the caller and are read during the call
 * only. A handle is used by one thread at a time; only `stop` (written by another thread), the
 * percentage slot of kv_do2 and `body_len` during kv_do2, the percent, done and kept slots of
 * kv_do_range, the end (lowered by another thread) and done slots of kv_do_part, and the reason that
 * kv_end_reason reads cross threads, and all are accessed atomically.
 */
#ifndef KOVEL_KV_H
#define KOVEL_KV_H

#include <stdint.h>

#if defined(KOVEL_BUILDING)
#define KV_API __attribute__((visibility("default")))
#else
#define KV_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

struct kv_request; /* the transfer behind a prepared handle; private to the library */

typedef struct kv_handle {
  char* address_buffer;       /* address of a kv_init_common request, NUL-terminated (5,120 bytes) */
  char* id_copy;              /* identifier given to kv_init, no terminator (15 bytes) */
  struct kv_request* request; /* made by each preparing export, destroyed by kv_finish */
  int32_t step_status;        /* last step: -1 error, 0 not done, 1 done */
  const char* body;           /* body received so far; owned by request, valid until kv_finish */
  int32_t body_len;           /* length of body; during kv_do2 the bytes written so far */
  int32_t stop;               /* set above 0 from another thread to end a running request */
} kv_handle;

/* The caller writes `stop` while a transfer runs, so the layout is fixed: seven 32-bit words on a
 * 32-bit target. */
#if defined(__i386__) || defined(_M_IX86) || (defined(__SIZEOF_POINTER__) && __SIZEOF_POINTER__ == 4)
typedef char kv_handle_is_seven_words[(sizeof(kv_handle) == 28) ? 1 : -1];
#endif

/* The progress callback of kv_do3: bytes written so far, then always 0. */
typedef void (*kv_progress)(int32_t written, int32_t unused);

KV_API kv_handle* kv_new(void);
KV_API void kv_delete(kv_handle* h);

/* Video information request for an identifier of at most 15 characters: 1, or -1. */
KV_API int32_t kv_init(kv_handle* h, const char* video_id);
/* Request of an absolute http or https address of at most 5,119 characters: 0, or -1. Redirects
 * are followed when it runs. */
KV_API int32_t kv_init_common(kv_handle* h, const char* address);
/* Search request; the query is sent unchanged (the caller escapes it): 0, or -1. */
KV_API int32_t kv_init_search(kv_handle* h, const char* query);
/* "scheme://host[:port][/path]" with a port of 1 to 5 digits (80 when absent, at most 65535): 1, or
 * -1 and then the request keeps no proxy. */
KV_API int32_t kv_proxy(kv_handle* h, const char* proxy);
KV_API void kv_finish(kv_handle* h);

/* Park-Miller generator (multiplier 48271), seeded from the clock when the library loads. */
KV_API int32_t kv_random(void);
KV_API int32_t kv_random_2(int32_t lo, int32_t hi);

/* Reads the response up to its "Content-Length": 0 with the length stored, or -1 (also for a status
 * outside 2xx after redirects, a missing length, or a length above 2^31-1). */
KV_API int32_t kv_get_length(kv_handle* h, int32_t* length);
/* Like kv_get_length for a length of any size: 0 with the length (0 .. INT64_MAX) stored, or -1 (a
 * status outside 2xx after redirects, a missing, negative, unparsable or overflowing length). */
KV_API int32_t kv_get_length64(kv_handle* h, int64_t* length);
/* Reads the whole response into memory whatever its status: 0, or -1. The body stays valid until
 * kv_finish and is followed by a NUL byte. */
KV_API int32_t kv_do(kv_handle* h, int32_t* body_len, const char** body);
/* Adds "Range: bytes=<offset>-"; call after the preparing export, before the run. */
KV_API void kv_set_range(kv_handle* h, const char* offset);
/* Streams the body into path (created or truncated) while writing 0..100 into *percent for `total`
 * expected bytes: 0 when the body is in the file, -1 on failure, -2 when stopped (the partial file
 * stays). After every piece written it stores the piece's address in *body_slot and the count of
 * bytes written so far in h->body_len, so a watcher can tell that bytes still arrive between two
 * percentages. The file is opened before any traffic. The transfer ends once `total` bytes are in
 * the file (the file never gets more); it fails after 120 s without a byte, and ends within about a
 * second of `stop` being set. `limit` is accepted and ignored. */
KV_API int32_t kv_do2(kv_handle* h, const char* path, int32_t limit, int32_t total, int32_t* percent,
                      const char** body_slot);
/* Streams the body (or its first `limit` bytes when limit > 0) into path, calling progress after
 * every piece with the bytes written so far and once more when the response is complete: 0, or -1.
 * buffer_size bounds the pieces (at least 1,024). */
KV_API int32_t kv_do3(kv_handle* h, const char* path, int32_t limit, int32_t buffer_size,
                      kv_progress progress);

/* Streams a stream of `total` bytes into path from byte `offset` on (0 <= offset < total).
 * offset 0: the file is created or truncated, any 2xx answer is taken.
 * offset > 0: the file must exist and hold at least `offset` bytes (else -1 before any traffic); sends
 *   "Range: bytes=<offset>-". The file's first `offset` bytes are kept (anything after them is cut) and
 *   the body is appended only for a 206 answer whose Content-Range is "bytes <offset>-<total-1>/<total>".
 *   Any other 2xx answer (the server ignored the range) truncates the file and writes the whole body from
 *   byte 0. Any other 206 (a range or total that does not fit) returns -3 and leaves the file untouched,
 *   so the caller can start over from 0.
 * A range set with kv_set_range is replaced by this run's own.
 * *kept is stored once the answer's headers are read: the bytes of the file kept (offset or 0); it is
 * left as it was when no head arrives, for a non-2xx answer and for -3.
 * While running it stores atomically into *done the bytes of the stream now in the file (the kept
 * prefix included) and into *percent 0..100 of `total`; h->body_len is not used for this.
 * Results: 0 once all `total` bytes are in the file (never more), -1 failure (also a body that ends
 * short of `total`; the file keeps what came), -2 stopped (the partial file stays), -3 range refused.
 * Redirects, non-2xx, the 120 s idle limit and `stop` (within about a second) behave as for kv_do2; no
 * pauses; the body is never accumulated in memory. The file is opened before any traffic.
 * *percent, *done and *kept are written with release stores (std::atomic_ref in C++); another thread
 * reads them with acquire loads while the call runs. */
KV_API int32_t kv_do_range(kv_handle* h, const char* path, int64_t offset, int64_t total, int32_t* percent,
                           int64_t* done, int64_t* kept);

/* Fetches the bytes [first, *end) of a stream of `total` bytes into the file `fd` (open for writing,
 * the caller's; not closed), each piece written at its own position (pwrite), so several runs on their
 * own handles and threads can fill one file side by side. Sends "Range: bytes=<first>-<*end - 1>"
 * (replacing one set with kv_set_range); requires 0 <= first < *end <= total.
 * *end is read atomically before each piece: another thread may lower it while the run goes (never
 * below what is written), and the run then ends once that is in, also when nothing more arrives.
 * Only a 206 whose Content-Range starts at `first` with total `total` is taken; bytes past *end are
 * never written.
 * *done: bytes of this part written so far (release store; read by another thread).
 * 0 once [first, *end) is in; -1 failure (kv_end_reason says why; a body that ends before *end is
 * KV_END_SHORT_BODY); -2 stopped; -3 a 206 of another start or total (nothing written); -4 a 200 or other
 * non-206 2xx answer (the server ignores ranges; nothing written).
 * Redirects, non-2xx, the idle limit and `stop` (within about a second) behave as for kv_do_range; no
 * pauses; the body is never accumulated in memory. */
KV_API int32_t kv_do_part(kv_handle* h, int32_t fd, int64_t first, int64_t* end, int64_t total,
                          int64_t* done);

/* Why the last run of a handle ended. Every run export (kv_get_length, kv_get_length64, kv_do, kv_do2,
 * kv_do3, kv_do_range, kv_do_part) sets it, whatever it returns; a new preparation starts again from KV_END_NONE.
 * kv_do takes an answer of any status as done (kv_end_status tells it); kv_do2 returns 0 also for a
 * body shorter than `total`, and then tells KV_END_SHORT_BODY. */
enum { KV_END_NONE = 0,        /* not run, or running */
       KV_END_DONE = 1,        /* the run succeeded */
       KV_END_CONNECTION = 2,  /* no connection, or it was lost before the answer was whole */
       KV_END_STALLED = 3,     /* nothing arrived for the idle limit */
       KV_END_SHORT_BODY = 4,  /* the body ended before its announced length / the expected total */
       KV_END_HTTP_STATUS = 5, /* the final answer's status is outside 2xx: kv_end_status tells it */
       KV_END_WRITE = 6,       /* the local file could not be opened, written or cut (disk full...) */
       KV_END_STOPPED = 7,     /* stopped through kv_stop or `stop` */
       KV_END_RANGE = 8,       /* a range answer that does not fit what was asked (kv_do_range -3,
                                  kv_do_part -3/-4) */
       KV_END_BAD_ANSWER = 9,  /* an answer that cannot be used: no/unparsable/too large length, ... */
       KV_END_BAD_CALL = 10 }; /* invalid arguments or handle state */
/* KV_END_* of the handle's last run; KV_END_NONE for NULL or a handle without a prepared request. Read
 * by the thread that runs the handle, or by another one (atomically). */
KV_API int32_t kv_end_reason(const kv_handle* h);
/* Final HTTP status of the last run, 0 when none (no answer's head was complete, or not run). */
KV_API int32_t kv_end_status(const kv_handle* h);
/* Asks a running (or about to run) request to end: the same as writing `stop` atomically; safe from
 * any thread; NULL is a no-op. */
KV_API void kv_stop(kv_handle* h);

#ifdef __cplusplus
}
#endif

#endif /* KOVEL_KV_H */
