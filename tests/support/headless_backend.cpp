// SPDX-License-Identifier: MIT
#include "support/headless_backend.h"

#include "host/terminal/key_decoder.h"

namespace testing_support {

// Hands scripted input events to the console in order and throws when an endless wait finds none
// left.
void HeadlessBackend::PushBytes(std::string_view bytes) {
    host::KeyDecoder decoder;
    std::vector<host::InputEvent> events;
    decoder.Feed(bytes, events);
    decoder.Expire(events);
    events_.insert(events_.end(), events.begin(), events.end());
}

bool HeadlessBackend::NextEvent(host::InputEvent& event, int timeoutMs) {
    // Keys held for after a pause join only at an endless wait; a timed poll returns false and
    // leaves them held.
    if (events_.empty() && timeoutMs < 0 && paused_) {
        events_.swap(afterPause_);
        paused_ = false;
    }
    if (events_.empty()) {
        if (timeoutMs < 0) throw ScriptExhausted();
        return false;
    }
    event = events_.front();
    events_.pop_front();
    return true;
}

}  // namespace testing_support
