// SPDX-License-Identifier: MIT
#include "app/run_log.h"

#include <algorithm>
#include <cstdio>

#include "app/visible_text.h"
#include "base/visible_text.h"
#include "host/system/clock.h"
#include "host/system/program_env.h"
#include "host/system/signals.h"

namespace app {
namespace {

// Gathers log lines in one buffer, pending_, and appends them to the file in blocks, while a
// terminating signal can still save the lines held back. A line passes through MakeRoom,
// BeginLine, the escaping of its text and EndLine, which then moves whole_ to the end of the
// finished line. The signal's clean-up reads only the bytes below whole_, and Write empties both
// with signals held. Open registers that clean-up; Close and the destructor remove it.
constexpr size_t FlushSize = 1 << 16;

// The most bytes a line of text takes: its mark and stamp, and every byte escaped.
size_t LineRoom(std::string_view text) {
    // A text of 100 bytes gets 64 + 600 = 664 bytes; too low a figure would let the buffer move
    // while a line is half built.
    return 64 + 6 * text.size();
}
constexpr const char* Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* Weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// n as two digits at out.
char* TwoDigits(char* out, int n) {
    *out++ = static_cast<char>('0' + n / 10 % 10);
    *out++ = static_cast<char>('0' + n % 10);
    return out;
}

// Returns the new end and writes no terminating zero, so calls chain; like TwoDigits it does
// without allocation and library formatting, which a signal handler must avoid.
char* Copy(char* out, const char* text) {
    while (*text != '\0')
        *out++ = *text++;
    return out;
}

}  // namespace

RunLog::~RunLog() {
    host::RemoveTerminatingCleanUp(WriteOutOnSignal, this);
}

base::DosResult RunLog::Open(const std::string& hostPath, std::string_view version,
                             const std::string& program) {
    if (base::DosResult opened = file_.Open(hostPath); opened.Failed()) {
        opened.note = "the log file: " + opened.note;
        return opened;
    }
    const host::LocalTime now = host::LocalNow();
    stampTime_ = now;
    // Twice FlushSize: EndLine writes out from 65536 bytes, so a line that starts below that still
    // has 65536 bytes of room without a move of the buffer.
    pending_.reserve(FlushSize * 2);
    char date[32];
    std::snprintf(date, sizeof date, "%s %02d %s %04d", Weekdays[now.weekday], now.day, Months[now.month - 1],
                  now.year);
    pending_ += "----------  ";
    pending_ += date;
    pending_ += ", KEELSWAP ";
    pending_ += version;
    pending_ += ", ";
    base::AppendVisibleHost(pending_, program);
    pending_ += '\n';
    // Set before the clean-up is registered, so a signal arriving ahead of Write still saves the
    // header line.
    whole_.store(pending_.size());
    host::AddTerminatingCleanUp(WriteOutOnSignal, this);
    Write();
    return {};
}

void RunLog::WriteOutOnSignal(int sig, void* context) {
    const RunLog* log = static_cast<const RunLog*>(context);
    if (!log->file_.IsOpen()) return;
    log->file_.AppendInHandler(log->pending_.data(), log->whole_.load());
    // The last stamp's time of day moved on to now (no time zone is read here); a day
    // changed meanwhile keeps the last stamp's time.
    const host::LocalTime& at = log->stampTime_;
    // A stamp of 10:00:00 that is 90 seconds old gives 36090, shown as 10:01:30; one of 23:59:50
    // that is 20 seconds old gives 86410 and stays 23:59:50.
    long second = at.hour * 3600L + at.minute * 60L + at.second + (host::EpochSecondsNow() - at.epochSeconds);
    if (second < 0 || second >= 86400) second = at.hour * 3600L + at.minute * 60L + at.second;
    char line[128];
    char* out = line;
    *out++ = static_cast<char>(Mark::Error);
    *out++ = ' ';
    out = TwoDigits(out, at.day);
    *out++ = ' ';
    out = Copy(out, Months[at.month - 1]);
    *out++ = ' ';
    out = TwoDigits(out, static_cast<int>(second / 3600));
    *out++ = ':';
    out = TwoDigits(out, static_cast<int>(second / 60 % 60));
    *out++ = ':';
    out = TwoDigits(out, static_cast<int>(second % 60));
    out = Copy(out, " [");
    char digits[16];
    int count = 0;
    // Digits come out last first, 407 as 7, 0, 4, and are copied backwards below; count == 0 gives
    // a zero its one digit.
    for (unsigned pid = static_cast<unsigned>(host::ProcessId()); count == 0 || pid > 0; pid /= 10)
        digits[count++] = static_cast<char>('0' + pid % 10);
    while (count > 0)
        *out++ = digits[--count];
    out = Copy(out, "] ended by ");
    out = Copy(out, host::TerminatingSignalName(sig));
    *out++ = '\n';
    log->file_.AppendInHandler(line, static_cast<size_t>(out - line));
}

void RunLog::MakeRoom(size_t most) {
    if (pending_.size() + most <= pending_.capacity()) return;
    Write();
    // Nothing is held back now, so the move of the buffer loses nothing.
    if (most > pending_.capacity()) pending_.reserve(std::max(most, FlushSize * 2));
}

void RunLog::BeginLine(Mark mark) {
    const host::LocalTime now = host::LocalNow();
    if (now.epochSeconds != stampSecond_) {
        stampTime_ = now;
        char text[64];
        std::snprintf(text, sizeof text, "%02d %s %02d:%02d:%02d [%d] ", now.day, Months[now.month - 1],
                      now.hour, now.minute, now.second, host::ProcessId());
        stamp_ = text;
        stampSecond_ = now.epochSeconds;
    }
    pending_ += static_cast<char>(mark);
    pending_ += ' ';
    pending_ += stamp_;
}

void RunLog::EndLine() {
    pending_ += '\n';
    // Moved only once the line end is in the buffer, so a signal in the middle of a line leaves
    // that line out.
    whole_.store(pending_.size());
    if (pending_.size() >= FlushSize) Write();
}

void RunLog::Cp437Line(Mark mark, std::string_view text) {
    if (!IsOpen()) return;
    // The zeros and blanks that pad the log's columns on the screen end no line here.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
        text.remove_suffix(1);
    MakeRoom(LineRoom(text));
    BeginLine(mark);
    AppendVisibleCp437(pending_, text);
    EndLine();
}

void RunLog::HostLine(Mark mark, std::string_view text) {
    if (!IsOpen()) return;
    MakeRoom(LineRoom(text));
    BeginLine(mark);
    base::AppendVisibleHost(pending_, text);
    EndLine();
}

void RunLog::Flush() {
    if (IsOpen()) Write();
}

void RunLog::Write() {
    // Whole: the signal's clean-up writes what is held back, and only once.
    host::HeldTerminatingSignals held;
    // After the first failure nothing more is appended, yet the buffer is still emptied; failed_
    // keeps that failure for Close.
    if (!failed_.Failed() && !pending_.empty()) {
        failed_ = file_.Append(pending_.data(), pending_.size());
        if (failed_.Failed()) failed_.note = "the log file: " + failed_.note;
    }
    pending_.clear();
    whole_.store(0);
}

base::DosResult RunLog::Close() {
    if (!IsOpen()) return std::move(failed_);
    Write();
    host::RemoveTerminatingCleanUp(WriteOutOnSignal, this);
    base::DosResult closed = file_.Close();
    if (closed.Failed()) closed.note = "the log file: " + closed.note;
    // The first failure wins: an append's is kept over one from closing.
    if (!failed_.Failed()) failed_ = std::move(closed);
    return std::move(failed_);
}

}  // namespace app
