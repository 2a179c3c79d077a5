// SPDX-License-Identifier: MIT
// The settings file's text: what each file sets, every bad line named by its number, and the
// writer's lines read back as they were written, an edit keeping the operator's lines.
#include "convert/settings_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "config/save_config.h"

namespace {

using convert::Settings;

// Reads a text that must have no bad line. ADD_FAILURE does not stop the test, so the settings
// still come back and the caller's own checks run as well. A relative path is joined to base;
// tests that pass an empty base get relative paths back just as they were written.
Settings Parse(const std::string& text, const std::string& base = "/srv/bbs") {
    convert::SettingsText lines;
    Settings settings;
    const auto errors = convert::ParseSettingsText(text, base, lines, settings);
    for (const auto& e : errors)
        ADD_FAILURE() << "line " << e.line << ": " << e.what;
    return settings;
}

// One file's text with the check of what it must set. The check gets the parsed settings alone, so
// a case cannot lean on an earlier one.
struct FileCase {
    const char* what;
    std::string text;
    std::function<void(const Settings&)> check;
};

TEST(SettingsText, EachFileGivesTheSettingsItSays) {
    const FileCase cases[] = {
        {"no line: configured, every output off, the shipped paths found from the file's directory", "",
         [](const Settings& s) {
             EXPECT_EQ(s.block.Configured, 1);
             // One sum stands for four checks: a switch that is on would add 1.
             EXPECT_EQ(s.block.MakeMessagesRa + s.block.MakeConfigBbs + s.block.MakeAreasBbs +
                           s.block.MakeFolderSys,
                       0);
             EXPECT_EQ(s.block.ImailArPath.Get(), "/srv/bbs/IMAIL.AR");
             EXPECT_EQ(s.block.FolderSysPath.Get(), "/srv/bbs/FOLDER.SYS");
             EXPECT_EQ(s.block.DefaultReadSecurity.Get(), 0);
             EXPECT_EQ(s.run.log, "");
             // Zero backups and a zero wait count as false here, so this also holds that neither
             // number has a default of its own.
             EXPECT_FALSE(s.run.backups || s.run.wait || s.run.strict);
         }},
        {"every name",
         "imail-ar /imail/IMAIL.AR\nmessages-ra on\nmessages-ra-path /ra/MESSAGES.RA\nconfig-bbs ON\n"
         "config-bbs-path /q/CONFIG.BBS\nareas-bbs 1\nareas-bbs-path /a/AREAS.BBS\nfolder-sys on\n"
         "folder-sys-path /fd/FOLDER.SYS\ndefault read=10\ngroup B:write=30/1/2/3/4\nlog /var/log/k.log\n"
         "backups 3\nwait 0\nstrict on\nbrief on\nignore-warning odd-group\nignore-warning case-twins\n"
         "imail-format 1.60\nstate-directory /var/lib/keelswap/bbs\n",
         [](const Settings& s) {
             EXPECT_EQ(s.block.ImailArPath.Get(), "/imail/IMAIL.AR");
             EXPECT_EQ(s.block.MakeMessagesRa, 1);
             EXPECT_EQ(s.block.MessagesRaPath.Get(), "/ra/MESSAGES.RA");
             // The file says ON in capitals, and the line for areas-bbs says 1; both must mean the
             // same as on.
             EXPECT_EQ(s.block.MakeConfigBbs, 1);
             EXPECT_EQ(s.block.ConfigBbsPath.Get(), "/q/CONFIG.BBS");
             EXPECT_EQ(s.block.MakeAreasBbs, 1);
             EXPECT_EQ(s.block.AreasBbsPath.Get(), "/a/AREAS.BBS");
             EXPECT_EQ(s.block.MakeFolderSys, 1);
             EXPECT_EQ(s.block.FolderSysPath.Get(), "/fd/FOLDER.SYS");
             EXPECT_EQ(s.block.DefaultReadSecurity.Get(), 10);
             // Groups are counted from 1, so letter B is group 2. In 30/1/2/3/4 the first number
             // is the security and the other four are the flags, which puts the last one, 4, at
             // Flags[3].
             const config::GroupAccess b = config::GroupAccessOf(s.block, 2);
             EXPECT_EQ(b.Write.Security, 30);
             EXPECT_EQ(b.Write.Flags[3], 4);
             EXPECT_EQ(s.run.log, "/var/log/k.log");
             EXPECT_EQ(s.run.backups, 3);
             EXPECT_EQ(s.run.wait, 0);
             EXPECT_TRUE(s.run.strict);
             EXPECT_TRUE(s.run.brief);
             // The two ignore-warning lines add up to one set. This name may stand on several
             // lines, as long as each names another warning.
             EXPECT_EQ(s.run.ignored, (convert::IgnoredWarnings{convert::WarningKind::OddGroup,
                                                                convert::WarningKind::CaseTwins}));
             EXPECT_EQ(s.run.imailFormat, "1.60");
             EXPECT_EQ(s.run.stateDirectory, "/var/lib/keelswap/bbs");
         }},
        {"quotes around blanks, with \\\" and \\\\ inside",
         "imail-ar \" /in \\\"q\\\" \\\\x\\\\ \"  \nmessages-ra-path \"\"\nareas-bbs-path \"\\\"\"\n",
         [](const Settings& s) {
             EXPECT_EQ(s.block.ImailArPath.Get(), "/srv/bbs/ /in \"q\" \\x\\ ");
             // An empty quoted value stays empty. Joining it to the base would turn "no path" into
             // the directory itself.
             EXPECT_EQ(s.block.MessagesRaPath.Get(), "");
             EXPECT_EQ(s.block.AreasBbsPath.Get(), "/srv/bbs/\"");
         }},
        {"comments, blank and indented lines, a line end of CR LF, no last line end",
         "# board one\n\n   # indented comment\n  messages-ra on\r\n\t\nfolder-sys-path /fd/F.SYS   \nwait 5",
         [](const Settings& s) {
             // The CR before the line end must not reach the value: "on" with a CR behind it would
             // be no switch word, and Parse would report the line.
             EXPECT_EQ(s.block.MakeMessagesRa, 1);
             // Blanks after an unquoted value are cut; a path that ends in one needs quotes.
             EXPECT_EQ(s.block.FolderSysPath.Get(), "/fd/F.SYS");
             EXPECT_EQ(s.run.wait, 5);
         }},
        {"each kind and letter its own key",
         "default read=1\ndefault write=2\ndefault sysop=3\ngroup B:read=4\ngroup B:write=5\ngroup "
         "C:read=6\n",
         [](const Settings& s) {
             EXPECT_EQ(s.block.DefaultReadSecurity.Get(), 1);
             EXPECT_EQ(s.block.DefaultWriteSecurity.Get(), 2);
             EXPECT_EQ(s.block.DefaultSysopSecurity.Get(), 3);
             // B:read and B:write are separate keys, so the second is no repeat of the first and
             // leaves its value alone.
             EXPECT_EQ(config::GroupAccessOf(s.block, 2).Read.Security, 4);
             EXPECT_EQ(config::GroupAccessOf(s.block, 2).Write.Security, 5);
             EXPECT_EQ(config::GroupAccessOf(s.block, 3).Read.Security, 6);
             // Only C:read is given, so the write side of C keeps its default of 0.
             EXPECT_EQ(config::GroupAccessOf(s.block, 3).Write.Security, 0);
         }},
        {"a path's bytes as they are, not ASCII", "messages-ra-path /bbs/\xE9t\xC3\xA9/\x81.RA\n",
         [](const Settings& s) { EXPECT_EQ(s.block.MessagesRaPath.Get(), "/bbs/\xE9t\xC3\xA9/\x81.RA"); }},
        {"relative paths found from the file's directory, absolute ones kept",
         "imail-ar IMAIL.AR\nmessages-ra-path ..\\ra\\MESSAGES.RA\nareas-bbs-path \\dos\\AREAS.BBS\n"
         "log logs/run.log\nstate-directory state\n",
         [](const Settings& s) {
             EXPECT_EQ(s.block.ImailArPath.Get(), "/srv/bbs/IMAIL.AR");
             // Joining only puts the base and a slash in front: the dots are not resolved and the
             // backslashes are not turned.
             EXPECT_EQ(s.block.MessagesRaPath.Get(), "/srv/bbs/..\\ra\\MESSAGES.RA");
             // A leading backslash makes a path absolute just as a slash does, so no base is
             // added.
             EXPECT_EQ(s.block.AreasBbsPath.Get(), "\\dos\\AREAS.BBS");
             EXPECT_EQ(s.run.log, "/srv/bbs/logs/run.log");
             EXPECT_EQ(s.run.stateDirectory, "/srv/bbs/state");
         }},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.what);
        c.check(Parse(c.text));
    }
}

// From a directory too long for the block, a shipped name left out is empty (a run names
// it), never found from where the run started; a path given in full stands.
TEST(SettingsText, AShippedNameTooLongFromTheFilesDirectoryIsEmpty) {
    // The base has 117 characters and a path may have 127. "/MESSAGES.RA" adds 12 and makes 129,
    // so that name is left empty; "/AREAS.BBS" adds 10 and just fits. Parse also shows that the
    // dropped name is not reported as a bad line.
    const Settings s = Parse("imail-ar /imail/IMAIL.AR\n", "/" + std::string(116, 'd'));
    EXPECT_EQ(s.block.ImailArPath.Get(), "/imail/IMAIL.AR");
    EXPECT_EQ(s.block.MessagesRaPath.Get(), "");
    EXPECT_EQ(s.block.AreasBbsPath.Get(), "/" + std::string(116, 'd') + "/AREAS.BBS");
}

// All the bad lines go into one text, so the test also shows that an error does not stop the
// reading of the lines after it.
TEST(SettingsText, EveryBadLineIsNamedByItsNumber) {
    struct Bad {
        std::string line;
        std::string what;
    };
    // Each entry must give exactly one error, since errors are matched to entries by position. The
    // long path counts 120 characters plus the 9 of "/srv/bbs/", which makes the 129 in its
    // message.
    const Bad cases[] = {
        {"messages-ra-pth /x", "unknown setting 'messages-ra-pth'"},
        {"--messages-ra on", "unknown setting '--messages-ra': a name stands without its dashes"},
        {"- on", "unknown setting '-'"},
        {"--", "unknown setting '--'"},
        {"messages-ra maybe", "messages-ra: a switch is on or off, not 'maybe'"},
        {"backups 100", "backups: '100' is not a number from 0 to 99"},
        {"ignore-warning loud", "ignore-warning: the names of warnings are shared-board, case-twins"},
        {"ignore-warning sysop-zero", "'ignore-warning sysop-zero' is given twice, first on line 2"},
        {"group a:read=1", "LETTER from A to Z, not 'a:read=1'"},
        {"default sysop=70000", "'70000' is not a number from -32768 to 65535"},
        {"imail-ar " + std::string(120, 'p'),
         "a path has at most 127 characters, this one 129 (found from /srv/bbs)"},
        {"default read=1", "'default read' is given twice, first on line 1"},
        {"groups-from-default on", "'groups-from-default' cannot stand in a settings file: an action"},
        {"configured 1",
         "'configured' cannot stand in a settings file: a settings file is always configured"},
        {"changed-exit 10", "'changed-exit' cannot stand in a settings file: a choice of the caller"},
        {"imail-ar \"/open", "imail-ar: the quoted value has no closing quote"},
        {"imail-ar \"/a\\b\"", "imail-ar: a quoted value takes only \\\" and \\\\ after a backslash"},
        {"imail-ar \"/a\" b", "imail-ar: text follows the closing quote"},
        {"wait", "wait needs its value: N"},
        {"imail-format 1.90", "imail-format: the layouts are 674|1.60|1.70|1.75|1.80, not '1.90'"},
    };
    // Two good lines come first, so that the later repeats of default read and sysop-zero have a
    // line to point back to. The repeat default read=1 is refused and does not replace the 5.
    std::string text = "default read=5\nignore-warning sysop-zero\n";
    for (const Bad& c : cases)
        text += c.line + "\n";
    convert::SettingsText lines;
    Settings settings;
    const auto errors = convert::ParseSettingsText(text, "/srv/bbs", lines, settings);
    // The loop indexes cases by the error's number, so a different count has to end the test here.
    ASSERT_EQ(errors.size(), std::size(cases));
    for (size_t i = 0; i < errors.size(); ++i) {
        SCOPED_TRACE(cases[i].line);
        EXPECT_EQ(errors[i].line, i + 3);
        EXPECT_NE(errors[i].what.find(cases[i].what), std::string::npos) << errors[i].what;
    }
    // The good line stands.
    EXPECT_EQ(settings.block.DefaultReadSecurity.Get(), 5);
}

TEST(SettingsText, AWrittenLineReadsBackAsItsValue) {
    // Values that would change if written bare or escaped wrongly: blanks at either end, nothing
    // at all, quotes, backslashes, a # inside, and bytes above ASCII.
    for (const std::string& value : {std::string("plain"), std::string(" lead"), std::string("trail\t"),
                                     std::string(""), std::string("\"quoted\""), std::string("a\\\"b\\"),
                                     std::string("in side \"q\" # not a comment"), std::string("\xE9\xFF")}) {
        SCOPED_TRACE(value);
        const auto line = convert::SettingLine("imail-ar", value);
        ASSERT_TRUE(line);
        // The empty base keeps these relative values from being joined to a directory, so the
        // result can be compared with the value itself.
        EXPECT_EQ(Parse(*line + "\n", "").block.ImailArPath.Get(), value);
    }
    // A setting is one line and quotes have no escape for a line break, so such a value gives no
    // line at all instead of a broken one.
    EXPECT_FALSE(convert::SettingLine("imail-ar", "two\nlines"));
    EXPECT_FALSE(convert::SettingLine("imail-ar", "cr\r"));
}

TEST(SettingsText, TheWholeTextReadsBackAsTheSameSettings) {
    Settings s = convert::SettingsFileDefaults();
    s.block.MakeFolderSys = 1;
    // The value goes to apply without quotes, which belong to the file's syntax. An empty answer
    // means no error. Its blanks at both ends make the writer quote it.
    ASSERT_EQ(convert::FindSetting("imail-ar")->apply(s, " /x y ", ""), "");
    config::GroupAccess z = config::GroupAccessOf(s.block, 26);
    // 65535 and 255 are the largest values these fields are given here, and a narrower type on the
    // way would change them. z is a copy, so SetGroupAccess has to put it back into the block.
    z.Sysop = {65535, {1, 2, 3, 255}};
    config::SetGroupAccess(s.block, 26, z);
    s.run.backups = 7;
    std::vector<std::string> unwritable;
    const std::string text = convert::SettingsFileText(s, unwritable);
    EXPECT_TRUE(unwritable.empty());
    const Settings back = Parse(text, "");
    EXPECT_EQ(config::SavedPart(back.block), config::SavedPart(s.block));
    EXPECT_EQ(back.run.backups, 7);
    // Writing the settings again must give the same text, which also covers run settings that the
    // two comparisons above leave out.
    EXPECT_EQ(convert::SettingsFileText(back, unwritable), text);
}

TEST(SettingsText, AnEditKeepsCommentsAndOrderAndAppendsWhatIsNew) {
    const std::string text =
        "# the board\n"
        "  folder-sys on\n"
        "\n"
        "# access\n"
        "default read=10\r\n"
        "messages-ra on\n";
    convert::SettingsText lines;
    Settings before;
    ASSERT_TRUE(convert::ParseSettingsText(text, "", lines, before).empty());
    // The update is told what changed by the difference between two settings, so the edit is made
    // on a copy and before stays as it was read.
    Settings after = before;
    after.block.DefaultReadSecurity.Set(20);
    after.block.MakeMessagesRa = 1;  // unchanged
    after.run.wait = 9;
    std::vector<std::string> unwritable;
    convert::UpdateSettingsText(lines, before, after, unwritable);
    // The changed line is written anew, with all four flags and a plain line end in place of its
    // CR LF. The unchanged lines keep their bytes, even the indent, and wait, which had no line,
    // goes to the end.
    EXPECT_EQ(convert::JoinSettingsText(lines),
              "# the board\n"
              "  folder-sys on\n"
              "\n"
              "# access\n"
              "default read=20/0/0/0/0\n"
              "messages-ra on\n"
              "wait 9\n");
}

}  // namespace
