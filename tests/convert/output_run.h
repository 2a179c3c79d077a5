#pragma once
// SPDX-License-Identifier: MIT
// What the output tests share: area records built field by field, and a whole configured run
// in process over files in a temporary directory, with a headless console.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "config/config_block.h"
#include "convert/imail_area.h"
#include "support/test_support.h"
#include "ui/toolkit.h"

namespace output_test {

struct AreaSpec {
    AreaSpec(int board_ = 1, std::string tag_ = "ECHO.TEST", std::string description_ = "", char group_ = 'A',
             std::string origin_ = "", uint8_t keepDays_ = 0, uint16_t keepMessages_ = 0,
             std::vector<convert::NodeAddress> links_ = {})
        : board(board_),
          tag(std::move(tag_)),
          description(std::move(description_)),
          group(group_),
          origin(std::move(origin_)),
          keepDays(keepDays_),
          keepMessages(keepMessages_),
          links(std::move(links_)) {}
    int board;
    std::string tag, description;
    char group;
    std::string origin;
    uint8_t keepDays;
    uint16_t keepMessages;
    std::vector<convert::NodeAddress> links;
};
// The record; texts are copied as given (zeros included), cut to their fields.
convert::ImailArea MakeArea(const AreaSpec& fields);

// Bytes 0, 1, 2, ... with a period of 251, so that every neighbour of a record differs.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed = 0);

enum Output : unsigned { MessagesRa = 1, ConfigBbs = 2, FolderSys = 4, AreasBbs = 8 };

// Settings that point at IMAIL.AR, MESSAGES.RA, CONFIG.BBS, FOLDER.SYS and AREAS.BBS in a
// fresh directory; each Run is a fresh run of the program over them.
class OutputRun {
  public:
    explicit OutputRun(unsigned outputs);
    OutputRun(const OutputRun&) = delete;
    OutputRun& operator=(const OutputRun&) = delete;

    std::string File(const std::string& name) const { return dir_.File(name); }
    const std::string& Dir() const { return dir_.Path(); }
    void WriteAreas(const std::vector<convert::ImailArea>& areas) const;
    // Runs the conversion as the program does, on a fresh headless console; returns the exit
    // code and keeps the place and the note of a run-time error, the log lines and the run's
    // toolkit.
    int Run();
    // The same as a dry run (--dry-run): the report is kept.
    int DryRun();

    config::ConfigBlock settings;       // what the next Run converts by
    std::string imailFormat;            // as --imail-format gives it; empty for none
    bool strict = false;                // as --strict
    std::string programFile;            // the run's program file; empty: a run without one
    std::vector<std::string> warnings;  // what the last run warned of, each with its name
    std::string place;
    std::string detail;  // the second line of a failure
    std::string report;
    std::vector<std::string> log;
    ui::Toolkit toolkit;

  private:
    int Convert(std::string* changeReport);
    testing_support::TempDir dir_;
};

}  // namespace output_test
