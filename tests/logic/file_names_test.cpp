#include "base/file_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tolvek {
namespace {

TEST(FileNames, SystemTextsLoseTrailingBlanksControlsAndFullStops) {
    const struct {
        const char* what;
        std::string text;
        std::string trimmed;
    } cases[] = {
        {"full stop and line end", "Access denied.\r\n", "Access denied"},
        {"blanks, tabs and full stops mixed", "Done. . \t.\r\n", "Done"},
        {"delete character", "Disk full\x7F", "Disk full"},
        {"nothing to trim", "Disk full", "Disk full"},
        {"inner full stops and blanks kept", "a. b.c", "a. b.c"},
        {"closing bracket kept", "(32)\r\n", "(32)"},
        {"accented letter kept", "Acesso negado \xE0\r\n", "Acesso negado \xE0"},
        {"nothing but trimmable", " .\r\n", ""},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trimmedSystemText(c.text), c.trimmed) << c.what;
    }
}

TEST(FileNames, CannotCreateNamesThePathAndTheTrimmedText) {
    EXPECT_EQ(cannotCreateMessage("C:\\Peso.txt", "Access denied.\r\n"),
              "Cannot create file \"C:\\Peso.txt\". Access denied");
}

TEST(FileNames, TemporaryNamesStandBesideTheTargetAndDiffer) {
    std::string name;
    TemporaryNameBeside names("/srv/balanca/", "Peso.txt", name);
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const std::string& next = names.next();
        ASSERT_EQ(next.size(), std::string("/srv/balanca/.Peso.txt.").size() + 8);
        EXPECT_EQ(next.rfind("/srv/balanca/.Peso.txt.", 0), 0u);
        seen.insert(next);
    }
    EXPECT_GT(seen.size(), 95u);  // random: a repeat now and then is allowed
}

TEST(FileNames, TemporaryNamesAreRecognisedByTheirWholeShape) {
    const struct {
        const char* name;
        bool temporary;
    } cases[] = {
        {".Peso.txt.Ab3dEf9Z", true},
        {".Peso.txt.00000000", true},
        {".Peso.txt.zzzzzzzz", true},
        {".Peso.txt.ABCDEFG", false},    // seven characters
        {".Peso.txt.ABCDEFGHI", false},  // nine
        {".Peso.txt.backup", false},
        {".Peso.txt.ABCD-FGH", false},
        {".Peso.txt.ABCD.FGH", false},
        {".Peso.txt.ABCD\xE9"
         "FGH",
         false},
        {"Peso.txt.ABCDEFGH", false},
        {"xPeso.txt.ABCDEFGH", false},
        {".Peso.txtxABCDEFGH", false},
        {".peso.txt.ABCDEFGH", false},
        {".ConfigPorta.txt.ABCDEFGH", false},
        {".Peso.txt.", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isTemporaryNameOf(c.name, "Peso.txt"), c.temporary) << c.name;
    }
    // Whatever the namer makes, the recogniser takes, and only for its own file.
    std::string name;
    TemporaryNameBeside names("", "Peso.txt", name);
    for (int i = 0; i < 100; ++i) {
        EXPECT_TRUE(isTemporaryNameOf(names.next(), "Peso.txt")) << name;
        EXPECT_FALSE(isTemporaryNameOf(name, "ConfigPorta.txt")) << name;
    }
}

}  // namespace
}  // namespace tolvek
