// SPDX-License-Identifier: MIT
// The entries the setup screens share: flag texts, the level conversion, and the Y/N, level
// and flag entries driven by keys.
#include "setup/setup_entries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/setup_fixture.h"

namespace {

using namespace setup_testing;

// Checks the setup entries in two layers: text conversions called directly with tables of texts
// and values, and keyed entries run on a headless screen. In the keyed tables each case pushes its
// whole key script, calls the entry, which takes the keys as it waits for them, and compares the
// result. The empty-script check after the call catches an entry that ended before its last key.
// Key shots are numbered through the whole test, not per call, so the order of the cases decides
// which shot a row check sees.
TEST(FlagText, EachBitIsOnePositionFlagOneFirst) {
    const struct {
        uint8_t value;
        const char* text;
    } cases[] = {{0, "--------"}, {1, "x-------"}, {5, "x-x-----"}, {128, "-------x"}, {255, "xxxxxxxx"}};
    for (const auto& c : cases) {
        // A uint8_t streams as a character, so the int keeps the failing value readable.
        EXPECT_EQ(setup::FlagsToText(c.value), c.text) << int(c.value);
        EXPECT_EQ(setup::TextToFlags(c.text), c.value) << c.text;
    }
    for (uint8_t n = 0; n < 8; ++n) {
        EXPECT_EQ(setup::PowerOfTwo(n), 1u << n);
        EXPECT_TRUE(setup::TestBit(setup::PowerOfTwo(n), n));
        // The complement is computed as an int and cast back to a byte: for n = 2 it is 251, with
        // every bit set except the tested one.
        EXPECT_FALSE(setup::TestBit(static_cast<uint8_t>(~setup::PowerOfTwo(n)), n));
    }
}

// The position alone picks the bit: in "abc-yz+X" just the eighth character counts and gives 128,
// while "--x" ends after the third and gives 4.
TEST(FlagText, OnlyXSetsAFlagAndMissingPositionsAreClear) {
    const struct {
        const char* text;
        uint8_t value;
    } cases[] = {{"X-------", 1}, {"x", 1}, {"", 0}, {"XxXxXxXx", 255}, {"abc-yz+X", 128}, {"--x", 4}};
    for (const auto& c : cases)
        EXPECT_EQ(setup::TextToFlags(c.text), c.value) << c.text;
}

// A number beyond 16 bits wraps: 99999 - 65536 = 34463, which as a signed word is -31073. Leading
// blanks are skipped, but a blank after the digits or after the sign turns the whole text into 0.
TEST(LevelText, ConvertsSignedDecimalOrHexAndAnythingElseToZero) {
    const struct {
        const char* text;
        int16_t level;
    } cases[] = {
        {"100", 100},  {"", 0},      {"     ", 0},     {"abc", 0},        {"12 ", 0},
        {" 12", 12},   {"-5", -5},   {"+7", 7},        {"99999", -31073}, {"$10", 16},
        {"-$10", -16}, {"$ff", 255}, {"$", 0},         {"-", 0},          {"1-2", 0},
        {"$1g", 0},    {"- 5", 0},   {"32767", 32767}, {"40000", -25536}, {"-32768", -32768},
    };
    for (const auto& c : cases)
        EXPECT_EQ(setup::TextToLevel(c.text), c.level) << '"' << c.text << '"';
    EXPECT_EQ(static_cast<uint16_t>(setup::TextToLevel("-5")), 65531);
    EXPECT_EQ(static_cast<uint16_t>(setup::TextToLevel("99999")), 34463);
}

TEST(LevelText, ALevelTooLongForTheFieldShowsItsLastFiveCharacters) {
    EXPECT_EQ(setup::LevelText(0), "0");
    EXPECT_EQ(setup::LevelText(-9999), "-9999");
    EXPECT_EQ(setup::LevelText(32767), "32767");
    // The sign is the character that falls off, so the text alone no longer tells -25536 from
    // 25536.
    EXPECT_EQ(setup::LevelText(-25536), "25536");
    EXPECT_EQ(setup::LevelText(-32768), "32768");
}

class Entries : public SetupScreenTest {
  protected:
    void SetUp() override {
        // The base goes first because it starts the toolkit and leaves the working window current;
        // the full window set next makes entry columns and rows equal screen ones.
        SetupScreenTest::SetUp();
        testing_support::TestConsole().SetWindow(toolkit_.fullScreen);
    }
};

// Enter returns the default as it was given, so 7 comes back as 7 and not as 1, though its prompt
// is the one for yes.
TEST_F(Entries, AskYesNoIgnoresOtherKeysAndEchoesTheAnswer) {
    const struct {
        uint8_t defaultAnswer;
        std::vector<uint16_t> keys;
        uint8_t answer;
        const char* prompt;
    } cases[] = {
        {1, {'q', Word::Enter}, 1, "(Y/n) : "},
        {0, {Word::Enter}, 0, "(y/N) : "},
        {0, {'y'}, 1, "(y/N) : y"},
        {0, {'Y'}, 1, "(y/N) : Y"},
        {1, {'n'}, 0, "(Y/n) : n"},
        {1, {Word::Esc, 'N'}, 0, "(Y/n) : N"},
        {7, {Word::Enter}, 7, "(Y/n) : "},
        // An extended key whose scan code equals "Y" (Shift+F6) is no answer.
        {0, {Word::ShiftF6, Word::Enter}, 0, "(y/N) : "},
    };
    for (const auto& c : cases) {
        // Without this an echoed letter of the case before would still stand in the ninth cell,
        // which must be blank after Enter.
        testing_support::TestConsole().ClrScr();
        testing_support::TestConsole().GotoXY(3, 5);
        Push(c.keys);
        EXPECT_EQ(setup::AskYesNo(toolkit_, c.defaultAnswer), c.answer) << c.prompt;
        EXPECT_TRUE(recorder_->ScriptEmpty());
        std::string shown = c.prompt;
        // The prompt takes 8 cells and the echo the ninth, so the padding demands a blank where
        // nothing was echoed.
        shown.resize(9, ' ');
        EXPECT_EQ(testing_support::ScreenRow(5).substr(2, 9), shown);
        EXPECT_EQ(testing_support::TestConsole().WhereX(), 1);
        EXPECT_EQ(testing_support::TestConsole().WhereY(), 6);
    }
}

// Alt+D empties the field and Esc gives back the value passed in. Backspace takes the last digit
// of 321, but in the full field it takes the 3 out of 25536 and leaves 2556.
TEST_F(Entries, EnterNumberStoresTheTypedLevel) {
    const struct {
        int16_t value;
        std::vector<uint16_t> keys;
        int16_t result;
    } cases[] = {
        {0, {Word::AltD, '1', '0', '0', Word::Enter}, 100},
        {55, {Word::AltD, Word::Enter}, 0},
        {55, {Word::AltD, 'a', 'b', 'c', Word::Enter}, 0},
        {55, {Word::AltD, '1', '2', ' ', Word::Enter}, 0},
        {55, {Word::AltD, ' ', '1', '2', Word::Enter}, 12},
        {0, {Word::AltD, '-', '5', Word::Enter}, -5},
        {0, {Word::AltD, '9', '9', '9', '9', '9', Word::Enter}, -31073},
        {321, {'9', Word::Esc}, 321},
        {321, {Word::Backspace, Word::Enter}, 32},
        // A level the field cannot hold keeps its value unless the shown text is changed.
        {-25536, {Word::Enter}, -25536},
        {-25536, {'7', Word::Esc}, -25536},
        {-25536, {Word::AltD, '2', '5', '5', '3', '6', Word::Enter}, -25536},
        {-25536, {Word::Backspace, Word::Enter}, 2556},
    };
    for (const auto& c : cases) {
        Push(c.keys);
        EXPECT_EQ(setup::EnterNumber(toolkit_, 3, 9, "Read security  : ", c.value), c.result) << c.value;
        EXPECT_TRUE(recorder_->ScriptEmpty());
    }
}

TEST_F(Entries, EnterNumberShowsTheLevelInAFiveCellFieldAfterTheLabel) {
    Push(Word::Enter);
    setup::EnterNumber(toolkit_, 3, 9, "Read security  : ", -25536);
    EXPECT_EQ(AtKey(0).Row(9).substr(0, 25), "  Read security  : 25536 ");
    Push(Word::Enter);
    setup::EnterNumber(toolkit_, 3, 9, "Read security  : ", 12);
    // The first call took one key, so this call's screen is shot 1. The two digits leave three of
    // the five cells to the filler.
    EXPECT_EQ(AtKey(1).Row(9).substr(0, 25), "  Read security  : 12\xFA\xFA\xFA ");
}

// Typed text replaces all eight flags instead of adding to them, so a lone x over 0xFF gives 1.
TEST_F(Entries, EnterFlagsReadsXAsSetAndAShortTextAsClear) {
    const struct {
        uint8_t value;
        std::vector<uint16_t> keys;
        uint8_t result;
    } cases[] = {
        {0, {Word::Home, 'X', Word::Enter}, 1},
        {0, {Word::AltD, 'x', '-', 'x', Word::Enter}, 5},
        {0xFF, {Word::AltD, 'x', Word::Enter}, 1},
        {5, {Word::AltD, Word::Esc}, 5},
        {5, {Word::Enter}, 5},
        {0, {Word::Home, 'a', 'x', Word::Enter}, 2},
    };
    for (const auto& c : cases) {
        Push(c.keys);
        EXPECT_EQ(setup::EnterFlags(toolkit_, 3, 11, "Read flags A   : ", c.value), c.result) << int(c.value);
        EXPECT_TRUE(recorder_->ScriptEmpty());
    }
    // Shot 0 belongs to the first case before its Home key acts, so the row shows that case's
    // value, 0.
    EXPECT_EQ(AtKey(0).Row(11).substr(0, 28), "  Read flags A   : -------- ");
}

}  // namespace
