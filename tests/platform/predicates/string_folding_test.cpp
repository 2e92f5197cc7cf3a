#include "platform/predicates/string_folding.h"

#include <gtest/gtest.h>

namespace {

struct FoldedCase {
    const char* text;
    const char* folded;
    bool contains;
};

// ASCII on both sides takes the short way; the answers must be those of folding both in full.
TEST(StringFolding, FoldedTextContainsAnswersAsFoldingInFull) {
    const FoldedCase cases[] = {
        {"Buy STAMPS today", "stamps", true},
        {"Buy stamps", "stamp s", false},
        {"Task 09999", "09999", true},
        {"Task 9999", "09999", false},
        {"", "a", false},
        {"anything", "", true},
        {"Crème brûlée", "creme brulee", true},
        {"CAFÉ", "cafe", true},
        {"Cafe", "caf\xc3\xa9", false},  // a folded needle has no diacritics left; this one never matches
        {"ÉTÉ", "ete", true},
    };
    for (const FoldedCase& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const QString folded = QString::fromUtf8(c.folded);
        EXPECT_EQ(platform::foldedTextContains(text, folded), c.contains) << c.text << " / " << c.folded;
        EXPECT_EQ(platform::foldedTextContains(text, folded),
                  platform::removingDiacritics(text).toCaseFolded().contains(folded))
            << c.text << " / " << c.folded;
    }
}

}  // namespace
