/*
 * Builds the SIGINT and SIGTERM set afresh on each call, then blocks or unblocks it for the
 * calling thread through pthread_sigmask.
 */
#include "corvina/app/quit_signals.h"

#include <signal.h>

namespace corvina {
namespace {

sigset_t quit_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

void hold_quit_signals() {
  const sigset_t set = quit_signals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void release_quit_signals() {
  const sigset_t set = quit_signals();
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace corvina
