/*
 * Reports the calling thread's core and moves the thread off one core by taking that core out of
 * its affinity set, then restoring the whole set.
 */
#include "glimmerfetch/platform/cores.h"

#include <pthread.h>
#include <sched.h>

namespace gf::platform {

int current_core() {
  return sched_getcpu();
}

void move_off_core(int core) {
  if (core < 0 || core >= CPU_SETSIZE || sched_getcpu() != core) return;
  cpu_set_t allowed;
  if (pthread_getaffinity_np(pthread_self(), sizeof allowed, &allowed) != 0) return;
  // Skipped when the core is not allowed or is the only allowed one, since the narrowed set would
  // then be empty.
  if (!CPU_ISSET(core, &allowed) || CPU_COUNT(&allowed) < 2) return;
  cpu_set_t elsewhere = allowed;
  CPU_CLR(core, &elsewhere);
  // Narrowing the set migrates the thread before the call returns.
  if (pthread_setaffinity_np(pthread_self(), sizeof elsewhere, &elsewhere) == 0)
    pthread_setaffinity_np(pthread_self(), sizeof allowed, &allowed);
}

}  // namespace gf::platform
