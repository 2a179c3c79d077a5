// SPDX-License-Identifier: MIT
#include "app/run_log.h"

#include <cstdio>

#include "app/visible_text.h"
#include "base/visible_text.h"
#include "host/system/clock.h"
#include "host/system/program_env.h"

namespace app {
namespace {

constexpr size_t FlushSize = 1 << 16;
constexpr const char* Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* Weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

}  // namespace

base::DosResult RunLog::Open(const std::string& hostPath, std::string_view version,
                             const std::string& program) {
    if (base::DosResult opened = file_.Open(hostPath); opened.Failed()) {
        opened.note = "the log file: " + opened.note;
        return opened;
    }
    const host::LocalTime now = host::LocalNow();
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
    Write();
    return {};
}

void RunLog::BeginLine(Mark mark) {
    const host::LocalTime now = host::LocalNow();
    if (now.epochSeconds != stampSecond_) {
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
    if (pending_.size() >= FlushSize) Write();
}

void RunLog::Cp437Line(Mark mark, std::string_view text) {
    if (!IsOpen()) return;
    // The zeros and blanks that pad the log's columns on the screen end no line here.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
        text.remove_suffix(1);
    BeginLine(mark);
    AppendVisibleCp437(pending_, text);
    EndLine();
}

void RunLog::HostLine(Mark mark, std::string_view text) {
    if (!IsOpen()) return;
    BeginLine(mark);
    base::AppendVisibleHost(pending_, text);
    EndLine();
}

void RunLog::Flush() {
    if (IsOpen()) Write();
}

void RunLog::Write() {
    if (!failed_.Failed() && !pending_.empty()) {
        failed_ = file_.Append(pending_.data(), pending_.size());
        if (failed_.Failed()) failed_.note = "the log file: " + failed_.note;
    }
    pending_.clear();
}

base::DosResult RunLog::Close() {
    if (!IsOpen()) return std::move(failed_);
    Write();
    base::DosResult closed = file_.Close();
    if (closed.Failed()) closed.note = "the log file: " + closed.note;
    if (!failed_.Failed()) failed_ = std::move(closed);
    return std::move(failed_);
}

}  // namespace app
