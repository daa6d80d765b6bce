// The words of the motion language that the program editor colours: every
// keyword of the language's blocks and statements, and no word that only a
// wrong spelling would make.
#include "projmodel/prg/PrgLanguageParsers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(PrgKeywords, TheEditorColoursEveryBlockAndStatementWordOfTheMotionLanguage) {
    const std::vector<std::string> words = PrgLanguageKeywords(false);
    auto has = [&](const std::string& w) { return std::find(words.begin(), words.end(), w) != words.end(); };
    for (const char* w : {"IF", "THEN", "ELSE", "ENDIF", "DO", "LOOP", "FOR", "NEXT", "STEP", "SWITCH", "CASE",
                          "ENDSWITCH", "END", "GOTO", "BREAK", "PRINT"})
        EXPECT_TRUE(has(w)) << w;
    // Each word is one word of letters, as the editor reads words.
    for (const std::string& w : words)
        EXPECT_TRUE(std::all_of(w.begin(), w.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) << w;
}

// The words the editor colours only where they stand alone on their line are
// statements of the language that take nothing after them.
TEST(PrgKeywords, TheWholeStatementWordsAreKeywordsThatEndTheirLine) {
    const std::vector<std::string> words = PrgLanguageKeywords(false);
    const std::vector<std::string> whole = PrgLanguageWholeStatements();
    for (const char* w : {"END", "ELSE", "ENDIF", "ENDSWITCH", "BREAK"})
        EXPECT_NE(std::find(whole.begin(), whole.end(), w), whole.end()) << w;
    for (const std::string& w : whole) EXPECT_NE(std::find(words.begin(), words.end(), w), words.end()) << w;
    // Do and Loop go on in "Do While" and "Loop While"; If takes a condition.
    for (const char* w : {"DO", "LOOP", "IF", "THEN"})
        EXPECT_EQ(std::find(whole.begin(), whole.end(), w), whole.end()) << w;
}

}  // namespace
