// SPDX-License-Identifier: MIT
#include "host/system/signals.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <vector>

namespace host {
namespace {

constexpr int TerminatingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

// The registered clean-ups, for the handler, which only reads them.
struct Registered {
    CleanUp cleanUp;
    void* context;
};
std::vector<Registered> cleanUps;

sigset_t TerminatingSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : TerminatingSignals)
        sigaddset(&set, s);
    return set;
}

// Installs handler for sig; was (where given) gets the action it replaced.
int Install(int sig, void (*handler)(int), int flags, struct sigaction* was = nullptr) {
    struct sigaction act {};
    act.sa_handler = handler;
    act.sa_mask = TerminatingSet();
    sigaddset(&act.sa_mask, SIGTSTP);
    act.sa_flags = flags;
    return ::sigaction(sig, &act, was);
}

[[noreturn]] void CleanUpAndDie(int sig) {
    // Nothing else interrupts the way out; the signal itself is held until the very end.
    const sigset_t held = TerminatingSet();
    ::pthread_sigmask(SIG_BLOCK, &held, nullptr);
    for (size_t i = cleanUps.size(); i-- > 0;)
        cleanUps[i].cleanUp(sig, cleanUps[i].context);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    ::raise(sig);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    // Not reached unless the default action has been changed from outside in the meantime.
    ::_exit(128 + sig);
}

void OnTerminatingSignal(int sig) {
    CleanUpAndDie(sig);
}

}  // namespace

void AddTerminatingCleanUp(CleanUp cleanUp, void* context) {
    HeldTerminatingSignals held;
    bool known = false;
    for (const Registered& each : cleanUps)
        known = known || (each.cleanUp == cleanUp && each.context == context);
    if (!known) cleanUps.push_back({cleanUp, context});
    // Again on each registration: the same handler, in case a test has put the default back.
    // A signal that is ignored stays so: the program ignores none of these itself, so it was
    // ignored when the run started (nohup, a background job). The install hands back the
    // action it replaced, and an ignored one is put back at once; a signal that comes between
    // the two waits (held), and setting it to be ignored drops it.
    for (int sig : TerminatingSignals) {
        struct sigaction was {};
        if (Install(sig, OnTerminatingSignal, 0, &was) == 0 && was.sa_handler == SIG_IGN)
            ::sigaction(sig, &was, nullptr);
    }
}

void RemoveTerminatingCleanUp(CleanUp cleanUp, void* context) {
    const auto same = [&](const Registered& each) {
        return each.cleanUp == cleanUp && each.context == context;
    };
    // One that is not on the list changes nothing, and nothing is held for it: the list is
    // changed by the run's main thread alone, so looking at it there needs no hold.
    if (std::none_of(cleanUps.begin(), cleanUps.end(), same)) return;
    HeldTerminatingSignals held;
    std::erase_if(cleanUps, same);
}

void EndBySignal(int sig) {
    CleanUpAndDie(sig);
}

const char* TerminatingSignalName(int sig) {
    switch (sig) {
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
        case SIGINT:
            return "SIGINT";
        case SIGQUIT:
            return "SIGQUIT";
        default:
            return "a signal";
    }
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

namespace {

std::atomic<bool> fileSizeLimitIgnored{false};

}  // namespace

void IgnoreFileSizeLimitSignal() {
    // Set every time where a child could not be made to set it again.
    static const bool once =
        ::pthread_atfork(nullptr, nullptr, [] { fileSizeLimitIgnored.store(false); }) == 0;
    if (once && fileSizeLimitIgnored.exchange(true)) return;
    IgnoreSignal(SIGXFSZ);
}

namespace {

// How many holds this thread is inside: only the outermost changes the signal mask.
thread_local int holdDepth = 0;

}  // namespace

HeldTerminatingSignals::HeldTerminatingSignals() {
    if (holdDepth++ > 0) return;
    const sigset_t held = TerminatingSet();
    ::pthread_sigmask(SIG_BLOCK, &held, &before_);
}

HeldTerminatingSignals::~HeldTerminatingSignals() {
    if (--holdDepth > 0) return;
    ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

int TakeHeldSignal() {
    sigset_t pending;
    if (::sigpending(&pending) != 0) return 0;
    for (int sig : TerminatingSignals) {
        if (sigismember(&pending, sig) != 1) continue;
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, sig);
        const timespec now{0, 0};
        if (::sigtimedwait(&only, nullptr, &now) == sig) return sig;
    }
    return 0;
}

}  // namespace host
