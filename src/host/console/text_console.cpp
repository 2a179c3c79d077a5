// SPDX-License-Identifier: MIT
#include "host/console/text_console.h"

#include <algorithm>

#include "host/console/byte_scan.h"
#include "host/console/cp437.h"

namespace host {
namespace {

// Whether some of eight bytes keeps its control meaning (CR, LF, BS, BEL).
bool HoldsControl(uint64_t word) {
    // Most words have no byte up to CR at all; the four exact tests only for those that do.
    return AnyByteBelow(word, '\r' + 1) &&
           (AnyByteIs(word, '\r') || AnyByteIs(word, '\n') || AnyByteIs(word, '\b') || AnyByteIs(word, '\a'));
}

// The backend of a console that nothing is bound to: a screen of 25 rows that is never
// shown, no text lines, no keys, no mouse, no sound, and no time passing.
class NullBackend final : public Backend {
  public:
    int Rows() const override { return 25; }
    void Show(const ScreenCells&, bool) override {}
    // False even for an endless wait, so ReadKeyWord gives up with nullopt instead of looping.
    bool NextEvent(InputEvent&, int) override { return false; }
    bool HasMouse() const override { return false; }
    void Tone(int, int) override {}
    void Pause(int) override {}
    void TextLine(std::string_view) override {}
    // Sends Write and WriteLn down the path that leaves the cells untouched.
    bool Draws() const override { return false; }
};

// Made on first use and never left null, so Console() can dereference it at any time. Binding
// replaces the whole object, so a reference taken from Console() before that dangles afterwards.
std::unique_ptr<TextConsole>& TheConsole() {
    static std::unique_ptr<TextConsole> console = std::make_unique<TextConsole>(nullptr);
    return console;
}

}  // namespace

TextConsole& Console() {
    return *TheConsole();
}
void BindConsole(std::unique_ptr<Backend> backend) {
    TheConsole() = std::make_unique<TextConsole>(std::move(backend));
}
void UnbindConsole() {
    TheConsole() = std::make_unique<TextConsole>(nullptr);
}

// backend_ is declared first and so initialised first; the other members ask it for their size and
// mode. The window starts as the whole screen: 25 rows give a bottom of 24.
TextConsole::TextConsole(std::unique_ptr<Backend> backend)
    : backend_(backend ? std::move(backend) : std::make_unique<NullBackend>()),
      cells_(backend_->Rows()),
      window_{0, 0, ScreenCells::Columns - 1, static_cast<uint8_t>(backend_->Rows() - 1)},
      draws_(backend_->Draws()) {}

void TextConsole::SetWindow(WindowCorners w) {
    window_ = w;
}

void TextConsole::GotoXY(int x, int y) {
    const int col = window_.left + x - 1;
    const int row = window_.top + y - 1;
    if (x < 1 || y < 1 || col > window_.right || row > window_.bottom) return;
    cells_.cursorCol = col;
    cells_.cursorRow = row;
}

// The column stays as it is; callers that want the left edge set it themselves. On the bottom row
// the text moves up instead of the cursor moving down.
void TextConsole::LineFeed() {
    if (cells_.cursorRow < window_.bottom) {
        ++cells_.cursorRow;
    } else {
        cells_.ScrollUp(window_.left, window_.top, window_.right, window_.bottom, attr_);
    }
}

void TextConsole::Control(uint8_t c) {
    switch (c) {
        case '\r':
            // line_ is left alone, so "ab\rcd\n" overwrites on the screen but reaches the backend
            // as "abcd".
            cells_.cursorCol = window_.left;
            return;
        case '\n':
            LineFeed();
            backend_->TextLine(line_);
            line_.clear();
            return;
        case '\b':
            // Only the cursor moves; the cell keeps its character. At the left edge the cursor
            // stays, yet line_ still loses its last character.
            if (cells_.cursorCol > window_.left) --cells_.cursorCol;
            if (!line_.empty()) line_.pop_back();
            return;
        default:  // BEL
            backend_->Tone(800, 100);
            return;
    }
}

// `start` marks the first byte not yet copied to line_. For "ab\bc\n", line_ becomes "ab", then
// "a", then "ac", which goes out at the LF. CR and BEL are dropped from the text and have no other
// effect here.
void TextConsole::WriteUndrawn(std::string_view text) {
    size_t start = 0;
    size_t i = 0;
    while (i < text.size()) {
        if (text.size() - i >= 8 && !HoldsControl(LoadWord(text.data() + i))) {
            i += 8;
            continue;
        }
        const char c = text[i++];
        if (!IsConsoleControl(static_cast<uint8_t>(c))) continue;
        // i is already past the control character, hence the 1 taken off the length.
        line_.append(text.substr(start, i - 1 - start));
        start = i;
        if (c == '\n') {
            backend_->TextLine(line_);
            line_.clear();
        } else if (c == '\b' && !line_.empty()) {
            line_.pop_back();
        }
    }
    // An unfinished tail waits in line_ for the LF of a later write, or for Finish.
    line_.append(text.substr(start));
}

void TextConsole::Write(std::string_view text) {
    if (!draws_) return WriteUndrawn(text);
    Draw(text);
    backend_->Show(cells_, false);
}

void TextConsole::Draw(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        if (IsConsoleControl(static_cast<uint8_t>(text[i]))) {
            Control(static_cast<uint8_t>(text[i++]));
            continue;
        }
        // The ordinary characters up to the next control or the window's right edge go in
        // as one run; the last one at the edge wraps the line.
        const auto room = static_cast<size_t>(std::max(window_.right - cells_.cursorCol + 1, 1));
        // SetWindow may leave the cursor right of the window; room is then still 1, so the loop
        // moves on and the wrap brings the cursor back inside.
        const size_t most = std::min(room, text.size() - i);
        // The byte at i was found ordinary above, so a run has at least one character.
        size_t n = 1;
        while (n + 8 <= most && !HoldsControl(LoadWord(text.data() + i + n)))
            n += 8;
        while (n < most && !IsConsoleControl(static_cast<uint8_t>(text[i + n])))
            ++n;
        cells_.PutText(cells_.cursorCol, cells_.cursorRow, text.substr(i, n), attr_);
        line_.append(text.substr(i, n));
        i += n;
        if (n < room) {
            // A run that just fills the row wraps at once: 80 characters from column 0 of a
            // full-width window, then CR LF, move down two rows. The wrap doesn't end line_, so
            // the backend gets the wrapped text as one line.
            cells_.cursorCol += static_cast<int>(n);
        } else {
            cells_.cursorCol = window_.left;
            LineFeed();
        }
    }
}

void TextConsole::WriteLn(std::string_view text) {
    // With nothing drawn, a line begun afresh that holds no control character goes to the
    // backend as it stands: the log of a large run takes this way.
    if (!draws_ && line_.empty() && backend_->TakeLine(text)) return;
    if (!draws_) {
        WriteUndrawn(text);
        return WriteUndrawn("\r\n");
    }
    // The line and its end, shown once.
    Draw(text);
    Draw("\r\n");
    backend_->Show(cells_, false);
}

void TextConsole::ClrScr() {
    cells_.Fill(window_.left, window_.top, window_.right, window_.bottom, attr_);
    cells_.cursorCol = window_.left;
    cells_.cursorRow = window_.top;
    // Text of an unfinished line is dropped and never reaches the backend as a line.
    line_.clear();
    backend_->Show(cells_, false);
}

void TextConsole::ClrEol() {
    cells_.Fill(cells_.cursorCol, cells_.cursorRow, window_.right, cells_.cursorRow, attr_);
    backend_->Show(cells_, false);
}

void TextConsole::DelLine() {
    // With the cursor's row as the top, only the rows from there down move; the cursor stays.
    cells_.ScrollUp(window_.left, cells_.cursorRow, window_.right, window_.bottom, attr_);
    backend_->Show(cells_, false);
}

void TextConsole::Take(const InputEvent& event) {
    if (event.kind == InputEvent::Kind::Key) {
        constexpr uint8_t CtrlC = 0x03;
        if ((event.keyWord & 0xFF) == CtrlC && breakHandler_ && !inBreakHandler_) {
            // The handler reads the keys that come after Ctrl+C; those typed before it wait
            // in front of them for the run.
            std::deque<uint16_t> typedBefore;
            typedBefore.swap(keys_);
            // Makes a Ctrl+C that arrives during the handler fall through to the queue. Reset
            // clears the flag even when the handler throws.
            inBreakHandler_ = true;
            struct Reset {
                bool& flag;
                ~Reset() { flag = false; }
            } reset{inBreakHandler_};
            breakHandler_();
            // Keys the handler left unread go behind the earlier ones: A typed before and B left
            // over give A, B.
            typedBefore.insert(typedBefore.end(), keys_.begin(), keys_.end());
            keys_.swap(typedBefore);
            return;
        }
        keys_.push_back(event.keyWord);
        return;
    }
    // Column 0 means no report yet, so the first one only sets the base. With the pointer at 40,
    // reports of 10 and then 13 move it to 43.
    if (lastReportCol_ != 0) {
        mouseCol_ = std::clamp(mouseCol_ + event.col - lastReportCol_, 1, ScreenCells::Columns);
        mouseRow_ = std::clamp(mouseRow_ + event.row - lastReportRow_, 1, cells_.Rows());
    }
    lastReportCol_ = event.col;
    lastReportRow_ = event.row;
    left_ = event.left;
    right_ = event.right;
    if (event.leftPressed) ++presses_[0];
    if (event.rightPressed) ++presses_[1];
}

bool TextConsole::WaitInput(int timeoutMs) {
    // A call that may block shows the screen first, so that a prompt is visible during the wait; a
    // mere poll skips this.
    if (timeoutMs != 0) backend_->Show(cells_, true);
    InputEvent event;
    if (!backend_->NextEvent(event, timeoutMs)) return false;
    Take(event);
    return true;
}

bool TextConsole::KeyPressed() {
    // The second half of an extended key counts as a waiting key.
    if (pendingScan_ >= 0 || !keys_.empty()) return true;
    while (WaitInput(0)) {
        if (!keys_.empty()) return true;
    }
    return false;
}

void TextConsole::DiscardKeys() {
    while (WaitInput(0)) {
    }
    // Cleared after the draining, which itself queues keys. Mouse movement and counted presses are
    // kept.
    keys_.clear();
    pendingScan_ = -1;
}

std::optional<uint16_t> TextConsole::ReadKeyWord() {
    // A loop, because WaitInput also returns true for a mouse event or a handled Ctrl+C.
    while (keys_.empty()) {
        if (!WaitInput(-1)) return std::nullopt;
    }
    const uint16_t word = keys_.front();
    keys_.pop_front();
    return word;
}

std::optional<char> TextConsole::ReadKey() {
    if (pendingScan_ >= 0) {
        const char scan = static_cast<char>(pendingScan_);
        pendingScan_ = -1;
        return scan;
    }
    const std::optional<uint16_t> word = ReadKeyWord();
    if (!word) return std::nullopt;
    const auto ch = static_cast<uint8_t>(*word & 0xFF);
    // The word 4800h reads as 0 now and 48h on the next call; for 1E61h the character 61h is
    // returned and the high byte dropped.
    if (ch == 0) pendingScan_ = *word >> 8;
    return static_cast<char>(ch);
}

// The last report is kept, so the next motion counts from this new cell.
void TextConsole::SetMouseCell(int col, int row) {
    mouseCol_ = col;
    mouseRow_ = row;
}

void TextConsole::GetMouseState(uint8_t& buttons, int& col, int& row) const {
    buttons = static_cast<uint8_t>((left_ ? 1 : 0) | (right_ ? 2 : 0));
    col = mouseCol_;
    row = mouseRow_;
}

// Takes in waiting input first so that fresh presses count; keys among it stay queued. Several
// presses since the last call give a single true.
bool TextConsole::TakeButtonPresses(int button) {
    while (WaitInput(0)) {
    }
    const bool pressed = presses_[button] > 0;
    presses_[button] = 0;
    return pressed;
}

void TextConsole::Delay(int ms) {
    backend_->Show(cells_, true);
    if (soundHz_ > 0) {
        backend_->Tone(soundHz_, ms);
    } else {
        backend_->Pause(ms);
    }
}

void TextConsole::Finish() {
    if (!line_.empty()) {
        backend_->TextLine(line_);
        line_.clear();
    }
    // Comes after TextLine, since an urgent Show is what makes the plain backend flush its pending
    // lines.
    backend_->Show(cells_, true);
}

}  // namespace host
