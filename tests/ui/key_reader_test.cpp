// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/run_stop.h"
#include "host/console/plain_backend.h"
#include "host/console/text_console.h"
#include "key_reader_fixture.h"
#include "support/test_support.h"
#include "ui/keyboard.h"
#include "ui/screen_placement.h"

namespace {

using host::InputEvent;
using ui::KeyByte;
namespace Mouse = ui::Mouse;

// Feeds key words and mouse reports to the toolkit's key functions and checks which code or byte
// comes back, how long they pause and how they wait. StartReader sets up a headless console with
// or without a mouse; events are queued on its backend and read in order. Many tests queue KeyA
// last: getting 'a' shows that everything before it was passed over, and it keeps the read from
// running out of events. The last test swaps in a plain backend that has no keys and expects the
// waits to end the run.
constexpr uint16_t KeyA = 0x1E61;

// Used in failure messages; four digits and the closing zero fit the buffer.
std::string Hex(uint16_t word) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", word);
    return text;
}

// A fresh headless console, with or without a mouse, and the toolkit started on it.
struct Reader {
    testing_support::HeadlessBackend& backend;
    ui::Toolkit toolkit;
};
Reader StartReader(bool mouse) {
    testing_support::HeadlessBackend& backend = testing_support::UseHeadlessConsole(25, mouse);
    return {backend, ui::StartToolkit(testing_support::TestConsole(), ui_testing::UsKeyReader())};
}

// ReadKeyCode keeps the two break keys apart, whereas ReadKeyByte turns both into 3.
TEST(ReadKeyCode, BreakKeysAreKeys) {
    Reader reader = StartReader(false);
    testing_support::HeadlessBackend& backend = reader.backend;
    backend.PushKey(0x2E03);
    backend.PushKey(0x0000);
    EXPECT_EQ(ui::ReadKeyCode(reader.toolkit), ui::Key::CtrlC);
    EXPECT_EQ(ui::ReadKeyCode(reader.toolkit), ui::Key::Break);
}

TEST(ReadKeyByte, KeyWords) {
    // A low byte other than 0 is returned as it is, even 0xE0. With a low byte of 0 the high byte
    // decides: up to 0x7F it gets 0x80 added, so 0x0F00 gives 0x8F, and from 0x80 on it gets 6
    // added, so 0x8C00 gives 0x92. The word 0x0000 is the exception and gives 3.
    const struct {
        uint16_t word;
        KeyByte expected;
    } cases[] = {
        {0x1E61, 'a'},
        {0x011B, 27},
        {0x1C0D, 13},
        {0x0E08, 8},
        {0x0000, 3},
        {0x2E03, 3},
        {0x0F00, 0x8F},
        {0x1000, 0x90},
        {0x1900, 0x99},
        {0x1E00, 0x9E},
        {0x2600, 0xA6},
        {0x2C00, 0xAC},
        {0x3200, 0xB2},
        {0x3B00, 0xBB},
        {0x4400, 0xC4},
        {0x4700, 0xC7},
        {0x4900, 0xC9},
        {0x4B00, 0xCB},
        {0x4D00, 0xCD},
        {0x4F00, 0xCF},
        {0x5300, 0xD3},
        {0x7F00, 0xFF},
        {0x8000, 0x86},
        {0x8C00, 0x92},
        {0x0080, Mouse::Up},
        {0x0081, Mouse::Down},
        {0x0082, Mouse::Left},
        {0x0083, Mouse::Right},
        {0x0084, Mouse::RightButton},
        {0x0085, Mouse::LeftButton},
        {0x00C7, 0xC7},
        {0x4FE0, 0xE0},
    };
    Reader reader = StartReader(false);
    testing_support::HeadlessBackend& backend = reader.backend;
    for (const auto& c : cases) {
        backend.PushKey(c.word);
        EXPECT_EQ(ui::ReadKeyByte(reader.toolkit), c.expected) << "word " << Hex(c.word);
    }
}

TEST(ReadKeyByte, OneByteForTwoKeys) {
    // The mapping is not one to one, so a caller of ReadKeyByte cannot tell these keys apart: 0x89
    // + 6 and 0x0F + 0x80 are both 0x8F, which is 143.
    const struct {
        uint16_t first, second;
        KeyByte shared;
    } pairs[] = {
        {0x8900, 0x0F00, 143},  // Ctrl+F11, Shift+Tab
        {0x8A00, 0x1000, 144},  // Ctrl+F12, Alt+Q
        {0x8B00, 0x1100, 145},  // Alt+F11, Alt+W
        {0x8C00, 0x1200, 146},  // Alt+F12, Alt+E
        {0x4700, 0x00C7, 199},  // Home, a typed character C7h
        {0x4B00, 0x00CB, 203},  // Left
        {0x2000, 0x00A0, 160},  // Alt+D
    };
    Reader reader = StartReader(false);
    testing_support::HeadlessBackend& backend = reader.backend;
    for (const auto& p : pairs) {
        backend.PushKey(p.first);
        backend.PushKey(p.second);
        EXPECT_EQ(ui::ReadKeyByte(reader.toolkit), p.shared) << "word " << Hex(p.first);
        EXPECT_EQ(ui::ReadKeyByte(reader.toolkit), p.shared) << "word " << Hex(p.second);
    }
}

TEST(ReadKeyByte, ExtendedKeysWithoutKeyByteAreSkipped) {
    const uint16_t skipped[] = {0x0100, 0x0300, 0x0E00, 0x1A00, 0x1D00, 0x2700, 0x2B00, 0x3300,
                                0x3A00, 0x4500, 0x4A00, 0x4C00, 0x4E00, 0x8D00, 0xA500};
    Reader reader = StartReader(false);
    testing_support::HeadlessBackend& backend = reader.backend;
    for (uint16_t word : skipped) {
        backend.PushKey(word);
        // The skipped word must not end the call; the same read goes on to this key.
        backend.PushKey(KeyA);
        EXPECT_EQ(ui::ReadKeyByte(reader.toolkit), 'a') << "word " << Hex(word);
        EXPECT_TRUE(backend.ScriptEmpty());
    }
}

// Delivers its one key only to a wait without time limit, as a terminal delivers a key
// that has not been typed yet.
class LateKeyBackend : public testing_support::HeadlessBackend {
  public:
    int polls = 0, blockingWaits = 0;
    bool NextEvent(InputEvent& event, int timeoutMs) override {
        // A timeout of 0 is a poll. The first 99 find nothing and the hundredth delivers the key,
        // so a reader that only polls still comes to an end and then fails on the counts instead
        // of hanging.
        if (timeoutMs == 0 && ++polls < 100) return false;
        // A negative timeout waits without limit.
        if (timeoutMs < 0) ++blockingWaits;
        event = InputEvent{InputEvent::Kind::Key, KeyA};
        return true;
    }
};

TEST(ReadKeyByte, BlocksInsteadOfPolling) {
    for (bool mouse : {false, true}) {
        auto owned = std::make_unique<LateKeyBackend>();
        // Taken before the pointer is moved into the console, which owns the backend from then on.
        LateKeyBackend& backend = *owned;
        testing_support::BindTestConsole(std::move(owned));
        ui::Toolkit toolkit = testing_support::ToolkitOnTestConsole();
        ui::InitKeyboard(toolkit);
        EXPECT_EQ(ui::ReadKeyByte(toolkit), 'a');
        // One wait without limit has to bring the key, after a handful of polls at most.
        EXPECT_EQ(backend.blockingWaits, 1) << "mouse " << mouse;
        EXPECT_LT(backend.polls, 5) << "mouse " << mouse;
    }
}

// Sets a button both as held and as just pressed, so each report with a button is a new press; a
// report without buttons stands for the release.
InputEvent Report(int col, int row, bool left = false, bool right = false) {
    InputEvent event{InputEvent::Kind::Mouse};
    event.col = col;
    event.row = row;
    event.left = left;
    event.right = right;
    event.leftPressed = left;
    event.rightPressed = right;
    return event;
}

TEST(ReadKeyByte, MouseEventsFromTheCentreCell) {
    // Movement adds up from the centre cell and counts from two cells on, so steps to 11 and 12
    // give Right while 11 alone gives nothing. Vertical movement is looked at before horizontal,
    // and movement before buttons: a press together with two cells down returns Down, yet still
    // costs the button's pause. Both buttons at once give no event. A press already followed by
    // its release gives none either, as the waiting reports are taken in before the state is
    // judged.
    const struct {
        const char* what;
        std::vector<InputEvent> reports;  // the first report only fixes where the terminal's pointer is
        KeyByte expected;
        size_t pauses;
    } cases[] = {
        {"at rest", {}, 'a', 0},
        {"one cell right", {Report(10, 10), Report(11, 10)}, 'a', 0},
        {"two cells right", {Report(10, 10), Report(12, 10)}, Mouse::Right, 0},
        {"two cells left", {Report(10, 10), Report(8, 10)}, Mouse::Left, 0},
        {"two cells up", {Report(10, 10), Report(10, 8)}, Mouse::Up, 0},
        {"two cells down", {Report(10, 10), Report(10, 12)}, Mouse::Down, 0},
        {"down before right", {Report(10, 10), Report(13, 13)}, Mouse::Down, 0},
        {"up before left", {Report(10, 10), Report(7, 7)}, Mouse::Up, 0},
        {"moved in small steps", {Report(10, 10), Report(11, 10), Report(12, 10)}, Mouse::Right, 0},
        {"left button", {Report(10, 10, true)}, Mouse::LeftButton, 1},
        {"right button", {Report(10, 10, false, true)}, Mouse::RightButton, 1},
        {"both buttons", {Report(10, 10, true, true)}, 'a', 0},
        {"left press while down", {Report(10, 10), Report(10, 12, true)}, Mouse::Down, 1},
        {"button released again", {Report(10, 10, true), Report(10, 10)}, 'a', 0},
    };
    for (const auto& c : cases) {
        Reader reader = StartReader(true);
        testing_support::HeadlessBackend& backend = reader.backend;
        for (const InputEvent& report : c.reports)
            backend.PushEvent(report);
        backend.PushKey(KeyA);
        EXPECT_EQ(ui::ReadKeyByte(reader.toolkit), c.expected) << c.what;
        // As many pauses as the case expects, each of 200 ms.
        EXPECT_EQ(backend.pauses, std::vector<int>(c.pauses, 200)) << c.what;
    }
}

TEST(ReadKeyByte, MouseEventBeforeWaitingKeyAndPointerBackToCentre) {
    Reader reader = StartReader(true);
    testing_support::HeadlessBackend& backend = reader.backend;
    backend.PushEvent(Report(10, 10));
    backend.PushEvent(Report(12, 10));
    backend.PushKey(KeyA);
    EXPECT_EQ(ui::ReadKeyByte(reader.toolkit), Mouse::Right);
    EXPECT_EQ(ui::ReadKeyByte(reader.toolkit), 'a');
    // Starts at a value that is not expected, so the 0 below must have been written by
    // GetMouseState.
    uint8_t buttons = 9;
    int col = 0, row = 0;
    ui::GetMouseState(reader.toolkit, buttons, col, row);
    EXPECT_EQ(buttons, 0);
    // Column 40, row 13 is the centre cell of the 25-row screen; the event put the pointer back
    // there, so the same movement is not reported twice.
    EXPECT_EQ(col, 40);
    EXPECT_EQ(row, 13);
}

TEST(ReadKeyByte, HeldButtonRepeatsEvery200Ms) {
    Reader reader = StartReader(true);
    testing_support::HeadlessBackend& backend = reader.backend;
    // No release and no key follow: the second read can only return because the button still
    // counts as held.
    backend.PushEvent(Report(10, 10, true));
    EXPECT_EQ(ui::ReadKeyByte(reader.toolkit), Mouse::LeftButton);
    EXPECT_EQ(ui::ReadKeyByte(reader.toolkit), Mouse::LeftButton);
    EXPECT_EQ(backend.pauses, (std::vector<int>{200, 200}));
    EXPECT_FALSE(ui::TakeButtonPresses(reader.toolkit, 0));  // the press was used up by the first event
}

TEST(ReadKeyByte, WithoutMouseReportsAreIgnored) {
    Reader reader = StartReader(false);
    testing_support::HeadlessBackend& backend = reader.backend;
    EXPECT_FALSE(ui::DetectMouse(reader.toolkit));
    // These would give a movement and a button event if a mouse were present; here they are
    // dropped and cost no pause.
    backend.PushEvent(Report(10, 10, true));
    backend.PushEvent(Report(20, 20, true));
    backend.PushKey(KeyA);
    EXPECT_EQ(ui::ReadKeyByte(reader.toolkit), 'a');
    EXPECT_TRUE(backend.pauses.empty());
}

}  // namespace

// On plain output no key can ever come: the console says so without ending anything, and each
// of the toolkit's key waits ends the run with error 1 at ReadKey.
TEST(ReadConsoleKey, AConsoleWithoutKeysEndsTheRunAtReadKey) {
    testing_support::BindTestConsole(std::make_unique<host::PlainBackend>(-1));
    // The console itself answers with an empty result; ending the run is left to the toolkit's
    // functions below.
    EXPECT_EQ(testing_support::TestConsole().ReadKey(), std::nullopt);
    EXPECT_EQ(testing_support::TestConsole().ReadKeyWord(), std::nullopt);
    const struct {
        const char* what;
        // Lambdas without captures convert to this plain function pointer.
        void (*wait)();
    } waits[] = {
        {"ReadConsoleKey", [] { (void)ui::ReadConsoleKey(testing_support::ToolkitOnTestConsole()); }},
        {"ReadConsoleKeyWord", [] { (void)ui::ReadConsoleKeyWord(testing_support::ToolkitOnTestConsole()); }},
        {"ReadKeyCode", [] { (void)ui::ReadKeyCode(testing_support::ToolkitOnTestConsole()); }},
        {"WaitForKey", [] { ui::WaitForKey(testing_support::ToolkitOnTestConsole()); }},
    };
    for (const auto& w : waits) {
        SCOPED_TRACE(w.what);
        try {
            w.wait();
            // Records the failure without leaving the loop, so the other waits are still tried.
            ADD_FAILURE() << "returned";
        } catch (const base::RunStop& stop) {
            EXPECT_EQ(stop.exitCode, 1);
            // Compares the text, not the pointers.
            EXPECT_STREQ(stop.place, "ReadKey");
        }
    }
    // Takes the plain console off again, so that it does not stay bound after this test.
    testing_support::TestConsole().Unbind();
}
