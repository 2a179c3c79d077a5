/*
 * Hands out queued input events in order without waiting; a negative timeout on an empty queue
 * throws.
 */
#include "host/headless_backend.h"

namespace host {

bool HeadlessBackend::NextEvent(InputEvent& event, int timeoutMs) {
    if (events_.empty()) {
        if (timeoutMs < 0) throw ScriptExhausted();
        return false;
    }
    event = events_.front();
    events_.pop_front();
    return true;
}

}  // namespace host
