/*
 * Keeps a table of clean-up functions and runs it from the handler for the terminating signals
 * before the process exits. AddTerminatingCleanUp fills the table and installs that handler
 * through Install, which InstallSignalHandler also uses, so these handlers share one mask.
 * HeldTerminatingSignals delays the same signals around a step by way of the thread's mask.
 */
#include "host/system/signals.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstddef>

namespace host {
namespace {

constexpr int TerminatingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

// The registered clean-ups, for the handler: a fixed table that it only reads.
constexpr size_t MaxCleanUps = 4;
std::array<std::atomic<CleanUp>, MaxCleanUps> cleanUps{};
std::atomic<size_t> cleanUpCount{0};

void Install(int sig, void (*handler)(int), int flags) {
    struct sigaction act {};
    act.sa_handler = handler;
    sigemptyset(&act.sa_mask);
    for (int s : TerminatingSignals)
        sigaddset(&act.sa_mask, s);
    sigaddset(&act.sa_mask, SIGTSTP);
    act.sa_flags = flags;
    ::sigaction(sig, &act, nullptr);
}

void OnTerminatingSignal(int sig) {
    // Counts down from the last entry: with 3 registered, slots 2, 1 and 0 run in that order.
    for (size_t i = cleanUpCount.load(); i-- > 0;) {
        if (const CleanUp cleanUp = cleanUps[i].load()) cleanUp();
    }
    ::_exit(128 + sig);
}

}  // namespace

void AddTerminatingCleanUp(CleanUp cleanUp) {
    const size_t n = cleanUpCount.load();
    bool known = false;
    for (size_t i = 0; i < n; ++i)
        known = known || cleanUps[i].load() == cleanUp;
    if (!known && n < MaxCleanUps) {
        // The slot is filled before the count grows, so the handler does not count an entry that
        // is not there yet.
        cleanUps[n].store(cleanUp);
        cleanUpCount.store(n + 1);
    }
    // Again on each registration: the same handler, in case a test has put the default back.
    for (int sig : TerminatingSignals)
        Install(sig, OnTerminatingSignal, 0);
}

void InstallSignalHandler(int sig, void (*handler)(int), int flags) {
    Install(sig, handler, flags);
}

void RestoreDefaultAction(int sig) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
}

void IgnoreSignal(int sig) {
    struct sigaction ign {};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    ::sigaction(sig, &ign, nullptr);
}

// The former mask is kept, so an inner object's end leaves the signals blocked for an outer one.
HeldTerminatingSignals::HeldTerminatingSignals() {
    sigset_t held;
    sigemptyset(&held);
    for (int s : TerminatingSignals)
        sigaddset(&held, s);
    ::pthread_sigmask(SIG_BLOCK, &held, &before_);
}

HeldTerminatingSignals::~HeldTerminatingSignals() {
    ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

}  // namespace host
