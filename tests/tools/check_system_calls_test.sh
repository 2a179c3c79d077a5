#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# tools/check-system-calls on small trees: each case adds one line to one file of a tree
# that keeps the rules, and the check must pass it or name the file, the line and the call.
set -uo pipefail
script="$(cd "$(dirname "$0")/../.." && pwd)/tools/check-system-calls"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/planted_lines.sh"

# FILE | its one line | "pass" or what the check must print.
cases=(
  'src/host/system/system_calls.cpp|int S::Stat(const char* p, struct stat* st) { return ::stat(p, st); }|pass'
  'src/host/system/system_calls.cpp|int S::Flock(int fd, int op) { return ::flock(fd, op); }|pass'
  'src/convert/pass.cpp|    if (::stat(path.c_str(), &st) != 0) return;|src/convert/pass.cpp:1: ::stat( is called outside the table of system calls'
  'src/host/files/dos_file.cpp|    ::fstat(fd, &st);|src/host/files/dos_file.cpp:1: ::fstat( is called outside the table'
  'src/host/files/board_locks.cpp|        if (::flock(fd, operation) == 0) return true;|src/host/files/board_locks.cpp:1: ::flock( is called outside the table'
  'src/host/files/dos_file.cpp|    const int fd = open(path, O_RDONLY);|src/host/files/dos_file.cpp:1: open( is called outside the table'
  'src/app/program.cpp|    (void)lstat(p, &st);|src/app/program.cpp:1: lstat( is called outside the table'
  'tools/tool.cpp|    char* r = realpath(p, nullptr);|tools/tool.cpp:1: realpath( is called outside the table'
  'src/host/files/temp_names.cpp|    const int fd = ::openat(dir, name, O_RDONLY);|::openat( is called outside the table'
  'src/host/files/resolved_path.cpp|    char* absolute = ::realpath(hostPath.c_str(), nullptr);|src/host/files/resolved_path.cpp:1: ::realpath( is called outside the table'
  'src/host/files/trusted_file.cpp|    if (System().Stat(dir.c_str(), &d) != 0) return {};|src/host/files/trusted_file.cpp:1: System().Stat( hands the system a path string'
  'src/host/files/trusted_file.cpp|    System().Fstatat(AT_FDCWD, next.c_str(), &n, AT_SYMLINK_NOFOLLOW);|Fstatat(AT_FDCWD hands the system a path string'
  'src/host/files/replacing_file.cpp|    System().Linkat(AT_FDCWD, self.c_str(), dir, temp.c_str(), AT_SYMLINK_FOLLOW);|Linkat(AT_FDCWD hands the system a path string'
  'src/host/system/program_env.cpp|    const ssize_t n = System().Readlink("/proc/self/exe", text, sizeof text);|pass'
  'src/host/terminal/terminal_probe.cpp|    found.keyboard = System().Open("/dev/tty", O_RDWR, 0);|pass'
  'src/host/files/dos_file.cpp|    if (System().Stat(hostPath.c_str(), &st) != 0) return {};|src/host/files/dos_file.cpp:1: System().Stat( hands the system a path string'
  'src/host/files/dos_file.cpp|    const int fd = System().Openat(AT_FDCWD, path.c_str(), O_RDONLY, 0);|Openat(AT_FDCWD hands the system a path string'
  'src/config/save.cpp|    System().Open(path.c_str(), O_RDONLY, 0);|src/config/save.cpp:1: System().Open( hands the system a path string'
  'src/host/files/installed_copy.cpp|    return System().Stat((directory + InstalledMarker).c_str(), &st) == 0;|pass'
  'src/host/files/trusted_walk.cpp|    dir_.Reset(System().Openat(AT_FDCWD, ".", DirFlags, 0));|pass'
  'src/host/files/dos_file.cpp|    if (System().Fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return {};|pass'
  'src/host/files/dos_file.cpp|    if (System().Fstat(fd, &st) != 0) return {};|pass'
  'src/host/files/dos_file.cpp|    file.open(path);  // a stream of the standard library|pass'
  'src/host/files/dos_file.cpp|    // ::stat(path) would follow the link: the walk does not|pass'
  'src/host/files/dos_file.cpp|    struct stat st;|pass'
  'src/host/files/dos_file.cpp|    return IdentityFrom(st.st_mode, Fstat(fd));|pass'
  # The standard library's ways to a file by its path, and what is no way to one.
  'src/host/files/board_locks.cpp|    std::ifstream locks("/proc/locks");|src/host/files/board_locks.cpp:1: std::ifstream opens a file by its path string'
  'tools/keelswap_config.cpp|    std::ifstream in(path, std::ios::binary);|tools/keelswap_config.cpp:1: std::ifstream opens a file by its path string'
  'src/config/save_config.cpp|    std::ofstream out(path, std::ios::binary);|src/config/save_config.cpp:1: std::ofstream opens'
  'src/convert/settings_file.cpp|    std::basic_fstream<char> file;|src/convert/settings_file.cpp:1: std::basic_fstream opens'
  'src/convert/convert_areas.cpp|    std::FILE* in = std::fopen(path.c_str(), "rb");|src/convert/convert_areas.cpp:1: std::fopen( opens'
  'src/app/main_flow.cpp|    ::freopen(log.c_str(), "a", stderr);|src/app/main_flow.cpp:1: ::freopen( opens'
  'src/app/run_log.cpp|#include <fstream>|src/app/run_log.cpp:1: fstream opens'
  'tools/make_sample_areas.cpp|    std::ofstream out(argv[1]);|tools/make_sample_areas.cpp:1: std::ofstream opens'
  'tools/make_sample_areas.cpp|    std::FILE* out = std::fopen(argv[1], "wb");|pass'
  'src/host/files/board_locks.cpp|    std::istringstream locks(FileLocksTable());|pass'
  'src/host/files/board_locks.cpp|    std::FILE* in = fdopen(fd, "r");|pass'
  'src/host/system/kernel_files.cpp|    const int fd = System().Open(path.c_str(), O_RDONLY, 0);|pass'
  'src/host/files/board_locks.cpp|    const int fd = System().Open("/proc/locks", O_RDONLY, 0);|src/host/files/board_locks.cpp:1: System().Open( hands the system a path string'
)

# A tree that keeps the rules, before a case's line.
make_tree() {
  mkdir -p "$1/src/base" "$1/tools"
  printf '// SPDX-License-Identifier: MIT\n#pragma once\n#include <cstdint>\n' >"$1/src/base/little_endian.h"
}
run_planted_cases make_tree
# A call of the table that the fault injector does not override is named; one it overrides
# is not.
tree="$work/faults"
mkdir -p "$tree/src/host/system" "$tree/tests/support"
printf '%s\n' 'class SystemCalls {' '    virtual ~SystemCalls() = default;' \
  '    virtual int Fsync(int fd);' '    virtual ssize_t Pread(int fd, void* data, size_t size, off_t at);' \
  >"$tree/src/host/system/system_calls.h"
printf '%s\n' '    int Fsync(int fd) override;' >"$tree/tests/support/system_faults.h"
output=$("$script" "$tree" 2>&1)
status=$?
if [ $status -eq 0 ] || [[ "$output" != *"Pread is a call of the table that tests/support/system_faults.h does not override"* ]] ||
  [[ "$output" == *"Fsync is a call"* ]]; then
  echo "FAIL: a call of the table without a fault should be named alone, got (status $status): $output"
  failed=$((failed + 1))
fi
printf '%s\n' '    ssize_t Pread(int fd, void* data, size_t size, off_t at) override;' >>"$tree/tests/support/system_faults.h"
if ! output=$("$script" "$tree" 2>&1); then
  echo "FAIL: every call of the table with its fault should pass, got: $output"
  failed=$((failed + 1))
fi

echo "check-system-calls: ${#cases[@]} cases and the table's faults, $failed failed"
[ $failed -eq 0 ]
