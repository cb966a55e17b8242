/*
 * Checks wildcard masks, in which % stands for any run of characters and _ for a single one unless
 * other characters are given. Fixed cases come first, then the limit on wildcards and an input
 * that is costly for backtracking. Last, a simple backtracking matcher is compared with
 * TMask::Matches on random input. It reads the items of the same compiled TMask, so that
 * comparison tests the matching and not the parsing of masks.
 */
#include "core/vxMasks.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// The matcher as first described: backtracking over a stack of resume points.
// Exponential on some masks, so only run on short inputs; the production
// matcher must give the same answers.
bool backtrackingMatch(const TMask &AMask, const QString &S, bool ACaseSens)
{
    const std::vector<TMaskItem> &items = AMask.Items();
    // The last item marks the end of the mask and matches no character.
    const int last = int(items.size()) - 1;
    const auto same = [ACaseSens](QChar A, QChar B) { return ACaseSens ? A == B : A.toUpper() == B.toUpper(); };
    // Each entry is a text position and the item to go on with from there.
    std::vector<std::pair<qsizetype, int>> resume{{0, 0}};
    while (!resume.empty()) {
        auto [pos, index] = resume.back();
        resume.pop_back();
        bool failed = false;
        for (; index <= last && !failed; ++index) {
            const TMaskItem &item = items[size_t(index)];
            if (item.ManyBefore) {
                // A wildcard before the end item takes the rest of the text, so no other split
                // needs to be tried.
                if (index == last)
                    pos = S.size();
                else if (!item.AnyChar)
                    while (pos < S.size() && !same(S.at(pos), item.Literal))
                        ++pos;
                // Saves the choice in which the wildcard takes one character more. For "%a"
                // against "aba" the first try matches the a at 0 and fails at the end; resuming at
                // 1 finds the a at 2 and succeeds.
                if (pos < S.size())
                    resume.emplace_back(pos + 1, index);
            }
            // The end item matches only when the whole text is used up, which is why "%ers"
            // refuses "ordersx".
            if (index == last)
                failed = pos != S.size();
            else if (item.AnyChar)
                failed = pos >= S.size();
            else
                failed = pos >= S.size() || !same(S.at(pos), item.Literal);
            ++pos;
        }
        if (!failed)
            return true;
    }
    return false;
}

// A count of 2 gives "%a%a%". The letters keep the wildcards apart, since wildcards in a row count
// as one.
QString manyWildcards(int ACount)
{
    QString mask;
    for (int i = 0; i < ACount; ++i)
        mask += QStringLiteral("%a");
    return mask + QLatin1Char('%');  // ACount + 1 wildcards
}

}  // namespace

TEST(WildcardMask, MatchesTheDocumentedCases)
{
    struct Case
    {
        const char *mask;
        const char *text;
        bool caseSens;
        bool matches;
    };
    // Square brackets and double quotes both enclose literal characters, so "[%]%" asks for a real
    // % followed by anything.
    const Case cases[] = {
        {"%", "", true, true},
        {"%", "anything at all", true, true},
        {"", "", true, true},
        {"", "x", true, false},
        {"a_c", "abc", true, true},
        {"a_c", "ac", true, false},
        {"a_c", "abbc", true, false},
        {"%_", "", true, true},  // a single wildcard right after % adds nothing
        {"%_", "xyz", true, true},
        {"[%]%", "%done", true, true},
        {"[%]%", "done%", true, false},
        {"[%]%", "%", true, true},
        {"\"a_b\"", "a_b", true, true},
        {"\"a_b\"", "axb", true, false},
        {"ORD%", "orders", false, true},
        {"ORD%", "orders", true, false},
        {"ORD%", "ORDERS", true, true},
        {"%ers", "orders", true, true},
        {"%ers", "ordersx", true, false},
        {"o%d%s", "orders", true, true},
        {"%%s", "s", true, true},
        {"_%_", "", true, false},
        {"_%_", "a", true, true},  // the second _ follows % and is dropped
        {"_%b_", "ab", true, false},
        {"dbo._%", "dbo.x", true, true},
        {"a\"bc", "abc", true, true},  // an open run of literals reaches the end
        {"[ab", "ab", true, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MatchesWildcardMask(QString::fromUtf8(c.text), QString::fromUtf8(c.mask), c.caseSens), c.matches)
            << "mask '" << c.mask << "' text '" << c.text << "'";

    EXPECT_TRUE(MatchesWildcardMask("report.txt", "*.t?t", true, '?', '*'));
    // With * and ? as the wildcards, % is an ordinary character and cannot stand in for the dot.
    EXPECT_FALSE(MatchesWildcardMask("report%txt", "*.t?t", true, '?', '*'));
}

TEST(WildcardMask, AllowsAtMostThirtyManyWildcards)
{
    EXPECT_NO_THROW(TMask(manyWildcards(29)));  // 30 wildcards
    try {
        TMask mask(manyWildcards(30));  // 31 wildcards
        FAIL() << "31 wildcards were accepted";
    } catch (const EMaskException &e) {
        EXPECT_EQ(e.Message(), "Invalid Mask");
    }
    // Wildcards in a row count once.
    EXPECT_NO_THROW(TMask(QString(100, QLatin1Char('%'))));

    const TMask mask(QStringLiteral("a%_b"));
    ASSERT_EQ(mask.Size(), 3);  // a, b (wildcard before), end
    EXPECT_TRUE(mask.Items()[1].ManyBefore);
    EXPECT_EQ(mask.Items()[1].Literal, QLatin1Char('b'));
    EXPECT_TRUE(mask.Items()[2].Literal.isNull());
}

TEST(WildcardMask, ManyWildcardsStayFast)
{
    // A text of 'a's against 30 wildcards with a final 'b' that never matches:
    // backtracking would try every split of the text among the wildcards.
    const QString text(400, QLatin1Char('a'));
    QString mask = manyWildcards(29);
    // Without the trailing % the mask has 29 wildcards. The "%b" added in the second check brings
    // it to 30, still within the limit.
    mask.chop(1);
    EXPECT_FALSE(MatchesWildcardMask(text, mask + QStringLiteral("b"), true));
    EXPECT_TRUE(MatchesWildcardMask(text + QStringLiteral("b"), mask + QStringLiteral("%b"), true));
}

TEST(WildcardMask, AgreesWithBacktrackingOnRandomMasks)
{
    // The fixed seed gives the same masks on each run, so a failure can be repeated.
    std::mt19937 random(20261214);
    const QString maskChars = QStringLiteral("aAb%_");
    const QString textChars = QStringLiteral("abAB");
    for (int round = 0; round < 4000; ++round) {
        QString mask, text;
        // Lengths run from 0 to 7, which includes the empty mask, keeps backtracking cheap and
        // stays below the wildcard limit.
        const int maskLen = int(random() % 8);
        const int textLen = int(random() % 9);
        for (int i = 0; i < maskLen; ++i)
            mask += maskChars.at(int(random() % maskChars.size()));
        for (int i = 0; i < textLen; ++i)
            text += textChars.at(int(random() % textChars.size()));
        const TMask compiled(mask);
        for (bool caseSens : {true, false})
            ASSERT_EQ(compiled.Matches(text, caseSens), backtrackingMatch(compiled, text, caseSens))
                << "mask '" << mask.toStdString() << "' text '" << text.toStdString() << "' case " << caseSens;
    }
}
