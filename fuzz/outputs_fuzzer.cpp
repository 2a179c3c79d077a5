// SPDX-License-Identifier: MIT
// Arbitrary IMAIL.AR and old output files through a whole configured run, in process, in a
// directory of its own. Besides the sanitizers it checks what every run must leave: no
// temporary file, and after a normal end outputs of their exact sizes.
//
// Input: the run's choices are taken from the end (switches, which old files exist, their
// lengths, which are read-only), the old files of records from the front, and the rest is
// IMAIL.AR. Every output of the table takes part, in the table's order: first those of a
// fixed size or of any size, then those of records.
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/main_flow.h"
#include "app/run.h"
#include "base/run_stop.h"
#include "config/config_block.h"
#include "config/shipped_config.h"
#include "convert/imail_area.h"
#include "convert/outputs.h"
#include "host/console/text_console.h"
#include "support/headless_backend.h"

namespace {

namespace fs = std::filesystem;

const std::string& RunDir() {
    static const std::string dir = [] {
        const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/keelswap-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        return pattern;
    }();
    return dir;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, bool readOnly) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (readOnly) ::chmod(path.c_str(), 0444);
}

// The length an old file of no fixed size is made around.
constexpr size_t FreeSize = 100;
// The records an old file of records holds at most.
constexpr size_t MostRecords = 40;

void SetPath(config::CountedString<config::PathCapacity>& field, const std::string& name) {
    field = {};
    field.Set(RunDir() + "/" + name);
}

void Check(bool ok, const std::string& what) {
    if (!ok) {
        std::fprintf(stderr, "outputs_fuzzer: %s\n", what.c_str());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string& dir = RunDir();
    for (const auto& e : fs::directory_iterator(dir))
        fs::remove_all(e.path());

    const auto switches = in.ConsumeIntegral<uint8_t>();
    const auto readOnly = in.ConsumeIntegral<uint8_t>();
    // Each old file: absent, exactly its size (or one near it), or a length near it; one of
    // records is absent or of bytes of the input, up to MostRecords of them.
    size_t i = 0;
    for (const convert::Output& output : convert::Outputs()) {
        if (output.recordSize != 0) continue;
        const size_t nominal = output.fixedSize != 0 ? output.fixedSize : FreeSize;
        const auto kind = in.ConsumeIntegralInRange<int>(0, 2);
        if (kind != 0) {
            const size_t length = kind == 1 ? nominal : in.ConsumeIntegralInRange<size_t>(0, nominal * 2);
            std::vector<uint8_t> bytes(length);
            for (size_t k = 0; k < length; ++k)
                bytes[k] = static_cast<uint8_t>(k * 31 + i);
            WriteFile(dir + "/" + output.name, bytes, (readOnly >> i) & 1);
        }
        ++i;
    }
    for (const convert::Output& output : convert::Outputs()) {
        if (output.recordSize == 0) continue;
        if (in.ConsumeBool()) {
            const auto records = in.ConsumeBytes<uint8_t>(
                in.ConsumeIntegralInRange<size_t>(0, output.recordSize * MostRecords));
            WriteFile(dir + "/" + output.name, records, (readOnly >> i) & 1);
        }
        ++i;
    }
    const auto areas = in.ConsumeRemainingBytes<uint8_t>();
    WriteFile(dir + "/IMAIL.AR", areas, false);

    convert::BoardSettings settings = config::ShippedConfigBlock();
    settings.Configured = 1;
    SetPath(settings.ImailArPath, "IMAIL.AR");
    // Each output of the table, its switch from a bit of switches, under its own name.
    for (size_t k = 0; k < convert::Outputs().size(); ++k) {
        const convert::Output& output = convert::Outputs()[k];
        output.Switch(settings) = static_cast<uint8_t>((switches >> k) & 1);
        SetPath(output.PathOf(settings), output.name);
    }

    host::TextConsole console(std::make_unique<testing_support::HeadlessBackend>());
    int exitCode = -1;
    size_t recordSize = 0;  // of the layout the run read IMAIL.AR in
    {
        app::Run run(settings, "", console);
        try {
            app::RunOutcome outcome;
            exitCode = app::RunConversion(run, {}, outcome);
        } catch (const base::RunStop& stop) {
            exitCode = stop.exitCode;
        }
        recordSize = convert::InfoOf(run.conversion.Layout).recordSize;
    }

    for (const auto& e : fs::directory_iterator(dir))
        Check(e.path().filename().string().find(".tmp") == std::string::npos,
              "a temporary file was left behind");
    if (exitCode == 0) {
        for (const convert::Output& output : convert::Outputs()) {
            if (!output.On(settings)) continue;
            const uintmax_t written = fs::file_size(dir + "/" + output.name);
            if (output.fixedSize != 0)
                Check(written == output.fixedSize, output.name + std::string(" of the wrong size"));
            if (output.recordSize != 0)
                Check(written % output.recordSize == 0, output.name + std::string(" not whole records"));
        }
        Check(areas.size() % recordSize == 0, "an incomplete IMAIL.AR record ended normally");
    }
    return 0;
}
