#include "host/system/signals.h"

#include <signal.h>

namespace host {
namespace {

constexpr int TerminatingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

}  // namespace

void InstallSignalHandler(int sig, void (*handler)(int), int flags) {
    struct sigaction act {};
    act.sa_handler = handler;
    sigemptyset(&act.sa_mask);
    for (int s : TerminatingSignals)
        sigaddset(&act.sa_mask, s);
    sigaddset(&act.sa_mask, SIGTSTP);
    act.sa_flags = flags;
    ::sigaction(sig, &act, nullptr);
}

void InstallTerminatingSignalHandler(void (*handler)(int)) {
    for (int sig : TerminatingSignals)
        InstallSignalHandler(sig, handler);
}

void IgnoreSignal(int sig) {
    ::signal(sig, SIG_IGN);
}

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
