/*
 * Runs the screen and keyboard of a terminal: cells pass through the painter into one buffer and
 * out in a single write, and bytes read come back through the decoder as queued events. Show
 * either flushes at once or holds the cells, which then go out with a later Show, a redraw or the
 * destructor. Redraw requests are taken up in Flush, NextEvent and Pause, and force a whole
 * repaint at the current size. The constructor begins the terminal session and the destructor ends
 * it.
 */
#include "host/terminal/terminal_backend.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "host/system/clock.h"
#include "host/system/io_loops.h"
#include "host/system/program_env.h"
#include "host/system/system_calls.h"
#include "host/terminal/terminal_session.h"

namespace host {
namespace {

constexpr long LogFrameUs = 1000000 / 60;

bool EndsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

// On failure size is left untouched, so callers fill in a default first.
bool ReadTerminalSize(int fd, TerminalSize& size) {
    winsize ws{};
    if (::ioctl(fd, TIOCGWINSZ, &ws) != 0) return false;
    size.columns = ws.ws_col;
    size.rows = ws.ws_row;
    return true;
}

// The painter's style reads linuxConsole_, so that member must stay declared before painter_.
TerminalBackend::TerminalBackend(int termFd, int outFd, int rows)
    : termFd_(termFd),
      outFd_(outFd),
      rows_(rows),
      linuxConsole_(EnvironmentValue("TERM").starts_with("linux")),
      monochrome_(EndsWith(EnvironmentValue("TERM"), "-m") || EndsWith(EnvironmentValue("TERM"), "-mono")),
      escDelayMs_(EscDelayMs()),
      painter_(PainterStyle{linuxConsole_, linuxConsole_}) {
    TerminalSize size{ScreenCells::Columns, rows};
    ReadTerminalSize(outFd_, size);
    painter_.SetTerminalSize(size.columns, size.rows);
    BeginTerminalSession(termFd_, outFd_, rows_, TerminalKind{linuxConsole_});
    decoder_ = KeyDecoder(TerminalEraseByte(), linuxConsole_);
}

TerminalBackend::~TerminalBackend() {
    // Held cells must go out while the session still stands, and the cells last passed to Show
    // must still exist here.
    if (lastCells_ != nullptr && held_) Flush(*lastCells_);
    EndTerminalSession();
}

void TerminalBackend::Send(const std::string& bytes) {
    (void)WriteAll(outFd_, bytes.data(), bytes.size());  // a terminal that is gone: the run goes on
}

bool TerminalBackend::RedrawIfAsked() {
    if (!TakeRedrawRequest()) return false;
    TerminalSize size{ScreenCells::Columns, rows_};
    ReadTerminalSize(outFd_, size);
    painter_.SetTerminalSize(size.columns, size.rows);
    painter_.Invalidate();
    return true;
}

void TerminalBackend::Flush(const ScreenCells& cells) {
    // Comes before Paint so that a pending resize is drawn whole by this same flush.
    RedrawIfAsked();
    painter_.Paint(cells, out_);
    Send(out_);
    out_.clear();
    held_ = false;
    lastFlushUs_ = MonotonicUs();
    // After 1000 held shows the next frame first reads the clock at show 500.
    clockAfter_ = std::max(1, heldShows_ / 2);
    heldShows_ = 0;
}

void TerminalBackend::Show(const ScreenCells& cells, bool urgent) {
    // Only the address is kept; redraws between calls read the caller's cells through it.
    lastCells_ = &cells;
    if (!urgent) {
        held_ = true;
        // A log shows thousands of times a frame: the clock is read after half as many shows
        // as the last frame held, then after a quarter more each time the frame is not over.
        if (++heldShows_ < clockAfter_) return;
        if (MonotonicUs() - lastFlushUs_ < LogFrameUs) {
            // Still too early at show 500: the next reading comes at show 625.
            clockAfter_ = heldShows_ + std::max(1, heldShows_ / 4);
            return;
        }
    }
    Flush(cells);
}

bool TerminalBackend::NextEvent(InputEvent& event, int timeoutMs) {
    const long start = MonotonicMs();
    std::vector<InputEvent> decoded;
    for (;;) {
        // Queued events go first, even after the input has closed, so nothing already decoded is
        // lost.
        if (!queued_.empty()) {
            event = queued_.front();
            queued_.pop_front();
            return true;
        }
        if (RedrawIfAsked() && lastCells_ != nullptr) Flush(*lastCells_);
        if (inputClosed_) return false;
        const long now = MonotonicMs();
        // Measured from the start of the call, so interruptions do not lengthen the timeout; a
        // negative one waits without limit.
        long wait = timeoutMs < 0 ? -1 : std::max(0L, start + timeoutMs - now);
        const bool escWaiting = decoder_.Waiting();
        if (escWaiting) {
            const long escLeft = escSinceMs_ + escDelayMs_ - now;
            if (escLeft <= 0) {
                decoder_.Expire(decoded);
                queued_.insert(queued_.end(), decoded.begin(), decoded.end());
                decoded.clear();
                continue;
            }
            // Wakes for whichever deadline is nearer: with no caller limit, a 25 ms Esc delay and
            // 10 ms gone, the wait is 15.
            if (wait < 0 || escLeft < wait) wait = escLeft;
        }
        char buf[4096];
        const Arrival got = ReadWhenReady(termFd_, buf, sizeof buf, static_cast<int>(wait));
        // Going round again lets a redraw request be served before the next read.
        if (got.kind == Arrival::Interrupted) continue;
        if (got.kind == Arrival::Closed) {
            inputClosed_ = true;
            continue;
        }
        if (got.kind == Arrival::Timeout) {
            // The wait may have ended for the Esc deadline, not the caller's; the next pass then
            // expires the waiting bytes.
            if (escWaiting && MonotonicMs() >= escSinceMs_ + escDelayMs_) continue;
            return false;
        }
        decoder_.Feed(std::string_view(buf, got.bytes), decoded);
        queued_.insert(queued_.end(), decoded.begin(), decoded.end());
        decoded.clear();
        if (!decoder_.Waiting()) {
            escSinceMs_ = -1;
        } else if (!escWaiting) {
            // The time is set only when a wait begins; bytes that arrive during one do not restart
            // it.
            escSinceMs_ = MonotonicMs();
        }
    }
}

void TerminalBackend::Tone(int hz, int ms) {
    std::string bell;
    // These Linux console sequences set the bell's pitch and length for the BEL that follows.
    if (linuxConsole_) bell = "\x1b[10;" + std::to_string(hz) + "]\x1b[11;" + std::to_string(ms) + "]";
    bell += '\a';
    Send(bell);
    Pause(ms);
}

void TerminalBackend::Pause(int ms) {
    SleepMs(ms, [this] {
        // Before the first Show there is nothing to draw, but the painter is already invalidated,
        // so the first flush paints everything.
        if (RedrawIfAsked() && lastCells_ != nullptr) Flush(*lastCells_);
    });
}

}  // namespace host
