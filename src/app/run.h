#pragma once
// SPDX-License-Identifier: MIT
// One run of the program: everything it works with, made by the main flow (or a test) and
// passed down, so that a routine's inputs are in its signature and a test starts from a
// fresh Run rather than putting globals back.

#include <string>
#include <string_view>

#include "app/run_log.h"
#include "config/config_block.h"
#include "config/save_config.h"
#include "convert/conversion.h"
#include "convert/log_sink.h"
#include "convert/settings_file.h"
#include "host/console/text_console.h"
#include "ui/toolkit.h"

namespace app {

// The conversion's progress lines on the console: each goes into the current window (the
// working window between header and footer) with its line end, and into the log file when
// the run keeps one.
class ConsoleLog final : public convert::LogSink {
  public:
    ConsoleLog(host::TextConsole& console, RunLog* file) : console_(console), file_(file) {}
    void Line(std::string_view text) override {
        console_.WriteLn(text);
        if (file_ != nullptr) file_->Cp437Line(RunLog::Mark::Information, text);
    }
    void Flush() override {
        if (file_ != nullptr) file_->Flush();
    }

  private:
    host::TextConsole& console_;
    RunLog* file_;
};

struct Run {
    // loaded: the settings as the program file holds them (the main flow: config::TheConfig);
    // programFile: where the setup saves them; logFile: the log file of --log, or nullptr.
    // Starts the toolkit on the console, which is bound already.
    Run(const convert::BoardSettings& loaded, std::string programFile, host::TextConsole& console,
        RunLog* logFile = nullptr);
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    convert::BoardSettings settings;  // as loaded; the start-up and the setup change them in place
    config::SavedBytes asLoaded;      // what the save looks for after the marker in programFile
    std::string programFile;
    // The path that the run's own files are named after, beside it: the lock of its settings
    // (PATH.lock), the manifests of kept generations (PATH.keelswap-RANDOM.gen), any file
    // that a run keeps for the next. The program file; with --settings, the settings file's
    // name in its state directory (convert/settings_file.h).
    std::string runFiles;
    // With --settings, the settings file the run reads and its setup saves into.
    const convert::SettingsFile* settingsFile = nullptr;
    host::TextConsole& console;
    ui::Toolkit toolkit;
    RunLog* logFile;
    ConsoleLog log;
    convert::AreaWarnings warnings;  // what the pass noticed, kept through a stop
    convert::Conversion conversion;  // converts by settings, logs through log, notes in warnings
    int outputsChanged = 0;          // the outputs whose bytes the run changed (an undo: put back)
};

}  // namespace app
