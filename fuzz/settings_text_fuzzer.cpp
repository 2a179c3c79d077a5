// SPDX-License-Identifier: MIT
// Arbitrary bytes as a settings file through its one parser and writer. Besides the
// sanitizers it checks what the format promises: the lines joined again are the text; the
// settings the text gave, written whole, read back as the same settings; and a text without a
// bad line, edited to other settings, reads back as those settings.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "config/save_config.h"
#include "convert/outputs.h"
#include "convert/settings_text.h"

namespace {

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "settings_text_fuzzer: %s\n", what);
        std::abort();
    }
}

bool Same(const convert::Settings& a, const convert::Settings& b) {
    return config::SavedPart(a.block) == config::SavedPart(b.block) && a.run.log == b.run.log &&
           a.run.backups == b.run.backups && a.run.wait == b.run.wait && a.run.strict == b.run.strict &&
           a.run.brief == b.run.brief && a.run.ignored == b.run.ignored &&
           a.run.stateDirectory == b.run.stateDirectory;
}

// The settings of text, which must have no bad line.
convert::Settings Reread(const std::string& text, const char* what) {
    convert::SettingsText lines;
    convert::Settings settings;
    Check(convert::ParseSettingsText(text, "", lines, settings).empty(), what);
    return settings;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    convert::SettingsText lines;
    convert::Settings settings;
    const bool good = convert::ParseSettingsText(text, "", lines, settings).empty();
    Check(convert::JoinSettingsText(lines) == text, "the lines joined are not the text");

    std::vector<std::string> unwritable;
    const std::string written = convert::SettingsFileText(settings, unwritable);
    // A value with a line end in it cannot be written.
    if (!unwritable.empty()) return 0;
    Check(Same(Reread(written, "a written file has a bad line"), settings),
          "a written file reads back otherwise");

    if (!good) return 0;
    convert::Settings changed = settings;
    for (const convert::Output& output : convert::Outputs()) {
        uint8_t& make = output.Switch(changed.block);
        make = make != 0 ? 0 : 1;
    }
    changed.block.DefaultWriteSecurity.Set(
        static_cast<uint16_t>(changed.block.DefaultWriteSecurity.Get() + 1));
    changed.run.wait = changed.run.wait.value_or(0) == 7 ? 8 : 7;
    convert::UpdateSettingsText(lines, settings, changed, unwritable);
    Check(unwritable.empty(), "an edit found a value it cannot write");
    Check(Same(Reread(convert::JoinSettingsText(lines), "an edited file has a bad line"), changed),
          "an edited file reads back otherwise");
    return 0;
}
