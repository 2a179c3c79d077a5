// SPDX-License-Identifier: MIT
// Arbitrary IMAIL.AR and old output files through a whole configured run, in process, in a
// directory of its own. Besides the sanitizers it checks what every run must leave: no
// temporary file, and after a normal end outputs of their exact sizes.
//
// Input: the run's choices are taken from the end (switches, which old files exist, their
// lengths, which are read-only), the old FOLDER.SYS from the front, and the rest is IMAIL.AR.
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

// An old file of the given kind: absent, exactly its size, or a length near it.
struct OldFile {
    const char* name;
    size_t size;
};
const OldFile OldFiles[] = {{"MESSAGES.RA", 25600}, {"CONFIG.BBS", 9711}, {"AREAS.BBS", 100}};

void SetPath(config::CountedString<config::PathCapacity>& field, const std::string& name) {
    field = {};
    field.Set(RunDir() + "/" + name);
}

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "outputs_fuzzer: %s\n", what);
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
    for (size_t i = 0; i < std::size(OldFiles); ++i) {
        const auto kind = in.ConsumeIntegralInRange<int>(0, 2);
        if (kind == 0) continue;
        const size_t length =
            kind == 1 ? OldFiles[i].size : in.ConsumeIntegralInRange<size_t>(0, OldFiles[i].size * 2);
        std::vector<uint8_t> bytes(length);
        for (size_t k = 0; k < length; ++k)
            bytes[k] = static_cast<uint8_t>(k * 31 + i);
        WriteFile(dir + "/" + OldFiles[i].name, bytes, (readOnly >> i) & 1);
    }
    if (in.ConsumeBool()) {
        const auto folderSys = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 122 * 40));
        WriteFile(dir + "/FOLDER.SYS", folderSys, (readOnly >> 3) & 1);
    }
    const auto areas = in.ConsumeRemainingBytes<uint8_t>();
    WriteFile(dir + "/IMAIL.AR", areas, false);

    config::ConfigBlock cfg = config::ShippedConfigBlock();
    cfg.Configured = 1;
    cfg.MakeMessagesRa = switches & 1;
    cfg.MakeConfigBbs = (switches >> 1) & 1;
    cfg.MakeFolderSys = (switches >> 2) & 1;
    cfg.MakeAreasBbs = (switches >> 3) & 1;
    SetPath(cfg.ImailArPath, "IMAIL.AR");
    SetPath(cfg.MessagesRaPath, "MESSAGES.RA");
    SetPath(cfg.ConfigBbsPath, "CONFIG.BBS");
    SetPath(cfg.FolderSysPath, "FOLDER.SYS");
    SetPath(cfg.AreasBbsPath, "AREAS.BBS");

    host::BindConsole(std::make_unique<testing_support::HeadlessBackend>());
    int exitCode = -1;
    size_t recordSize = 0;  // of the layout the run read IMAIL.AR in
    {
        app::Run run(cfg, "", host::Console());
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
        const auto sizeOf = [&](const char* name) { return fs::file_size(dir + "/" + name); };
        if (cfg.MakeMessagesRa) Check(sizeOf("MESSAGES.RA") == 25600, "MESSAGES.RA of the wrong size");
        if (cfg.MakeConfigBbs) Check(sizeOf("CONFIG.BBS") == 9711, "CONFIG.BBS of the wrong size");
        if (cfg.MakeFolderSys) Check(sizeOf("FOLDER.SYS") % 122 == 0, "FOLDER.SYS not whole records");
        Check(areas.size() % recordSize == 0, "an incomplete IMAIL.AR record ended normally");
    }
    return 0;
}
