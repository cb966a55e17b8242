// Scanner base: buffer, start table, char set, lazy token list, positions.
#include "ToySql.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace {

using namespace toy;

// Collects the tokens in index order. The pointers lead to tokens the scanner holds, so the
// scanner must outlive the returned vector.
std::vector<const TvxToken *> AllTokens(TvxBaseScanner &AScanner)
{
    std::vector<const TvxToken *> result;
    // Count() reads the text to its end, so the loop below asks for tokens that have been read.
    // The end-of-text token is counted too.
    const int n = AScanner.Count();
    for (int i = 0; i < n; ++i)
        result.push_back(AScanner.Token(i));
    return result;
}

} // namespace

TEST(Scanner, EmptyTextIsOneEndOfTextToken)
{
    TToyScanner s;
    s.Init(QString());
    // Even an empty text yields one token, so Token(0) can be asked for after Init without a check
    // for emptiness.
    ASSERT_EQ(s.Count(), 1);
    const TvxToken *t = s.Token(0);
    EXPECT_TRUE(t->IsEof());
    EXPECT_EQ(t->val(), QStringLiteral("EOF"));
    // The three numbers are offset, column and line. The offset starts at 0, while column and line
    // start at 1.
    EXPECT_EQ(t->pos(), (TvxPos{0, 1, 1}));
}

TEST(Scanner, LineBreaksAndPositions)
{
    TToyScanner s;
    s.Init(QStringLiteral("a\r\nb"));
    auto tokens = AllTokens(s);
    // The four tokens are a, the line break, b and the end of text. The carriage return and line
    // feed together make one token.
    ASSERT_EQ(tokens.size(), 4u);
    EXPECT_EQ(tokens[0]->kind(), KeywordKind("a"));
    EXPECT_EQ(tokens[0]->pos(), (TvxPos{0, 1, 1}));
    EXPECT_EQ(tokens[1]->kind(), vxTokenEol);
    EXPECT_EQ(tokens[1]->val(), QStringLiteral("\r\n"));
    EXPECT_TRUE(tokens[1]->IsEol());
    EXPECT_EQ(tokens[2]->pos(), (TvxPos{3, 1, 2}));
    EXPECT_TRUE(tokens[3]->IsEof());
    EXPECT_EQ(tokens[3]->pos(), (TvxPos{4, 2, 2}));
}

TEST(Scanner, EachLineBreakFormCountsOneLine)
{
    const struct
    {
        const char *Text;
        int LineOfLast;
        int ColOfLast;
    } cases[] = {
        {"a\nb", 2, 1}, {"a\rb", 2, 1}, {"a\r\nb", 2, 1}, {"a\n\rb", 3, 1}, {"a\n\n  b", 3, 3}, {"a\r\r\nb", 3, 1},
    };
    for (const auto &c : cases) {
        TToyScanner s;
        s.Init(QString::fromLatin1(c.Text));
        auto tokens = AllTokens(s);
        // The last entry is the end-of-text token, so the one before it is b. The two blanks in
        // "a\n\n  b" put it in column 3.
        const TvxToken *last = tokens[tokens.size() - 2];
        EXPECT_EQ(last->val(), QStringLiteral("b")) << c.Text;
        EXPECT_EQ(last->line(), c.LineOfLast) << c.Text;
        EXPECT_EQ(last->col(), c.ColOfLast) << c.Text;
    }
}

TEST(Scanner, LazyReadingAndStableTokens)
{
    TToyScanner s;
    s.Init(QStringLiteral("a b c"));
    // Init stores the text but reads no token; the first request for a token starts the reading.
    EXPECT_EQ(s.ReadCount(), 0);
    const TvxToken *t2 = s.Token(2);
    EXPECT_EQ(s.ReadCount(), 3); // a, space, b
    EXPECT_EQ(t2->val(), QStringLiteral("b"));
    // Beyond the end: the end-of-text token, and nothing more is read.
    const TvxToken *far = s.Token(1000);
    EXPECT_TRUE(far->IsEof());
    // Asking far beyond the end reads everything: three letters, two blanks and the end-of-text
    // token make six.
    EXPECT_EQ(s.ReadCount(), 6);
    EXPECT_TRUE(s.Completed());
    // Each index past the end gives the same end-of-text object, so a caller may look ahead
    // without knowing the count.
    EXPECT_EQ(s.Token(2000), far);
    EXPECT_EQ(s.Count(), 6);

    // Out-of-order requests give the same objects as in-order ones.
    TToyScanner s2;
    s2.Init(QStringLiteral("select a , b from x where y = 1"));
    // Asking for index 5 first reads the tokens before it as well. Index 2 is then already there,
    // and index 7 continues the reading. AllTokens later compares the addresses, not just the
    // texts.
    const TvxToken *r5 = s2.Token(5);
    const TvxToken *r2 = s2.Token(2);
    const TvxToken *r7 = s2.Token(7);
    auto inOrder = AllTokens(s2);
    EXPECT_EQ(r5, inOrder[5]);
    EXPECT_EQ(r2, inOrder[2]);
    EXPECT_EQ(r7, inOrder[7]);
}

TEST(Scanner, ReadAllUpToReadsAShortTextWholeAndLeavesALongerOneToDemand)
{
    const QString text = QStringLiteral("select a,\n  'b c' from x -- note\n");
    TToyScanner lazy;
    lazy.Init(text);
    // This scanner reads on demand and gives the reference for count, texts and positions.
    const int count = lazy.Count();

    TToyScanner s;
    // The limit is a text length in characters, and a text of exactly that length is still read
    // whole. One scanner serves all three limits, so each round also checks that Init starts
    // afresh.
    for (const int limit : {int(text.size()), int(text.size()) + 1, 1 << 16}) {
        s.Init(text);
        s.ReadAllUpTo(limit);
        EXPECT_TRUE(s.Completed()) << limit;
        ASSERT_EQ(s.ReadCount(), count) << limit;
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(s.Token(i)->val(), lazy.Token(i)->val()) << i;
            EXPECT_EQ(s.Token(i)->pos(), lazy.Token(i)->pos()) << i;
            // Reading ahead must leave the same links between significant tokens as reading on
            // demand does.
            EXPECT_EQ(s.NextSignificant(i), lazy.NextSignificant(i)) << i;
        }
        // A second call once the text is done reads nothing more.
        s.ReadAllUpTo(limit);
        EXPECT_EQ(s.ReadCount(), count);
    }
    // One character over the limit: nothing is read until asked for.
    s.Init(text);
    s.ReadAllUpTo(int(text.size()) - 1);
    EXPECT_EQ(s.ReadCount(), 0);
    EXPECT_FALSE(s.Completed());
    EXPECT_EQ(s.Count(), count);
    // An empty text is its end-of-text token; no text yet reads nothing.
    s.Init(QString());
    // A limit of 0 is enough here, because the text has length 0. The result is the one
    // end-of-text token.
    s.ReadAllUpTo(0);
    EXPECT_EQ(s.ReadCount(), 1);
    EXPECT_TRUE(s.Token(0)->IsEof());
    // This scanner has had no Init, unlike the one above whose text is empty, so it does not even
    // have an end-of-text token.
    TToyScanner fresh;
    fresh.ReadAllUpTo(1 << 16);
    EXPECT_EQ(fresh.ReadCount(), 0);
}

TEST(Scanner, KindsFlagsAndText)
{
    TToyScanner s;
    s.Init(QStringLiteral("SELECT select Col1 'it''s' -- note\n/* x */ 'open"));
    auto tokens = AllTokens(s);
    // Leaves out blanks and line breaks but keeps comments, so eight tokens remain: two keywords,
    // a name, a string, two comments, the open string and the end of text.
    std::vector<const TvxToken *> significant;
    for (auto *t : tokens)
        if (t->kind() != vxTokenSpace && t->kind() != vxTokenEol)
            significant.push_back(t);
    ASSERT_EQ(significant.size(), 8u);
    // Both spellings give one keyword kind, while val() keeps the letter case of the text.
    EXPECT_EQ(significant[0]->kind(), KeywordKind("select"));
    EXPECT_EQ(significant[1]->kind(), KeywordKind("select"));
    EXPECT_EQ(significant[0]->val(), QStringLiteral("SELECT")); // text as written
    EXPECT_EQ(significant[2]->kind(), kIdent);
    EXPECT_EQ(significant[2]->val(), QStringLiteral("Col1"));
    EXPECT_EQ(significant[3]->kind(), kString);
    // A doubled quote does not end the string, and val() keeps the outer quotes and the doubling
    // as written.
    EXPECT_EQ(significant[3]->val(), QStringLiteral("'it''s'"));
    EXPECT_FALSE(significant[3]->partial());
    EXPECT_TRUE(significant[4]->isComment());
    // The line comment stops before the line break, which is a token of its own.
    EXPECT_EQ(significant[4]->val(), QStringLiteral("-- note"));
    EXPECT_TRUE(significant[5]->isComment());
    EXPECT_EQ(significant[6]->kind(), kString);
    // A string that the end of the text cuts off keeps its string kind; partial() is what tells it
    // from a closed one.
    EXPECT_TRUE(significant[6]->partial());
    EXPECT_EQ(significant[6]->val(), QStringLiteral("'open"));
    EXPECT_TRUE(significant[7]->IsEof());
    EXPECT_TRUE(tokens[1]->IsIgnored());
}

TEST(Scanner, LineBreaksInsideBlockCommentAdvanceLines)
{
    TToyScanner s;
    s.Init(QStringLiteral("/* one\r\ntwo\nthree */ x"));
    auto tokens = AllTokens(s);
    ASSERT_GE(tokens.size(), 3u);
    EXPECT_TRUE(tokens[0]->isComment());
    EXPECT_EQ(tokens[2]->val(), QStringLiteral("x"));
    EXPECT_EQ(tokens[2]->line(), 3);
    EXPECT_EQ(tokens[2]->col(), 10);
}

TEST(Scanner, InitReplacesText)
{
    TToyScanner s;
    s.Init(QStringLiteral("a\nb\nc"));
    // Three letters, two line breaks and the end-of-text token.
    EXPECT_EQ(s.Count(), 6);
    s.Init(QStringLiteral("x"));
    EXPECT_EQ(s.Count(), 2);
    EXPECT_EQ(s.Token(0)->val(), QStringLiteral("x"));
    EXPECT_EQ(s.Token(0)->pos(), (TvxPos{0, 1, 1}));
    EXPECT_EQ(s.Text(), QStringLiteral("x"));
}

TEST(Scanner, TokensStayPutAsMoreAreReadAndTextsFollowEachOther)
{
    // Far more tokens than one storage block holds.
    QString longText;
    // Each round adds a word and a blank, so word i is token 2 * i. Token 700 is w350, token 1398
    // is w699, and 1400 tokens plus the end of text make 1401.
    for (int i = 0; i < 700; ++i)
        longText += QStringLiteral("w%1 ").arg(i);
    TToyScanner s;
    s.Init(longText);
    // These pointers are held while the rest of the text is read. Storage that moved its tokens
    // when growing would break the comparisons below.
    const TvxToken *firstToken = s.Token(0);
    const TvxToken *middle = s.Token(700);
    EXPECT_EQ(s.Count(), 1401);
    EXPECT_EQ(s.Token(0), firstToken);
    EXPECT_EQ(s.Token(700), middle);
    EXPECT_EQ(middle->val(), QStringLiteral("w350"));
    EXPECT_EQ(s.Token(1398)->val(), QStringLiteral("w699"));

    // A shorter text, then the long one again: nothing of the earlier text shows.
    s.Init(QStringLiteral("a\nb"));
    EXPECT_EQ(s.Count(), 4);
    EXPECT_EQ(s.Token(2)->val(), QStringLiteral("b"));
    EXPECT_EQ(s.Token(2)->pos(), (TvxPos{2, 1, 2}));
    // The short text has tokens 0 to 3. Index 5 must give its end of text and not a token left
    // over from the long one.
    EXPECT_TRUE(s.Token(5)->IsEof());
    s.Init(longText);
    EXPECT_EQ(s.Token(1398)->val(), QStringLiteral("w699"));
    // Token 1 is the blank behind w0, so the next significant token is w1 at index 2.
    EXPECT_EQ(s.NextSignificant(1), 2);
    EXPECT_EQ(s.Count(), 1401);
}

TEST(ScannerKeywordIndex, FindsWordsWithoutRegardToCase)
{
    TvxKeywordIndex index;
    index.Add(u"select", 10);
    index.Add(u"from", 11);
    index.Add(u"select", 99); // a second entry for a word: the first stays
    index.Add(u"\u00e9t\u00e9", 12);
    // Words of one to three characters, and one that differs from "a@b" in
    // bit 5 of a character alone (the same hash, another word).
    index.Add(u"x", 13);
    index.Add(u"ab", 14);
    index.Add(u"a`b", 15);
    // Enough words that the table grows several times.
    std::vector<std::u16string> words;
    // All words are built before the first Add, so the vector no longer grows and the c_str()
    // pointers stay valid for the rest of the test.
    for (int i = 0; i < 300; ++i)
        words.push_back(u"kw" + QString::number(i).toStdU16String());
    for (int i = 0; i < 300; ++i)
        index.Add(words[size_t(i)].c_str(), 100 + i);
    // Six different words were added one by one and 300 in the loop. The second entry for select
    // does not count.
    EXPECT_EQ(index.Count(), 306);

    const struct
    {
        const char16_t *Text;
        // The length of the longest word worth looking up. "select" has six characters, so a bound
        // of 5 gives -1 and a bound of 6 finds it.
        int Longest;
        int Kind;
    } cases[] = {
        {u"select", 32, 10}, {u"SeLeCt", 32, 10}, {u"FROM", 32, 11},   {u"\u00c9T\u00c9", 32, 12},
        {u"kw0", 32, 100},   {u"KW299", 32, 399}, {u"kw300", 32, -1},  {u"selec", 32, -1},
        {u"selects", 32, -1}, {u"", 32, -1},      {u"select", 5, -1},  {u"select", 6, 10},
        {u"X", 32, 13},      {u"aB", 32, 14},     {u"ba", 32, -1},     {u"A`B", 32, 15},
        {u"a@b", 32, -1},    {u"y", 32, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(index.Find(QStringView(c.Text), c.Longest), c.Kind) << QString::fromUtf16(c.Text).toStdString();
    // As a scanner looks words up: ASCII in any letter case, hashed whole.
    for (const char16_t *word : {u"SELECT", u"Select", u"kW42", u"X", u"AB", u"A@B", u"SELECTS"}) {
        const std::u16string_view w(word);
        // The hash is taken from the word as written, so SELECT has to hash to where the
        // lower-case entry is found.
        EXPECT_EQ(index.FindAsciiHashed(w.data(), w.size(), TvxKeywordIndex::Hash(w.data(), w.size())),
                  index.Find(QStringView(w), 32))
            << QString::fromUtf16(word).toStdString();
    }
    EXPECT_EQ(index.FindLower(u"from"), 11);
    EXPECT_EQ(index.FindLower(u""), -1);
    // FindLower does not fold letter case: its caller must pass a word that is already in lower
    // case.
    EXPECT_EQ(index.FindLower(u"FROM"), -1);
}

TEST(ScannerKeywordIndex, LongWordsWideKindsAndNearMisses)
{
    // Words about the length where short keywords end (eight), long ones,
    // one beyond ASCII, and kinds at and beyond the 16-bit bounds: each found
    // in any letter case, and no word one character off.
    const struct
    {
        const char16_t *Word;
        // Negative kinds are allowed, but -1 is also the answer for a word not found, so a word of
        // that kind could not be told from a miss.
        int Kind;
    } words[] = {
        {u"distinct", 20},          // eight: the longest kept in the entry
        {u"interval", 21},          // eight
        {u"intervals", 22},         // nine: compared from the word
        {u"current_timestamp", 23}, // long
        {u"wide", 70000},           // a kind beyond 16 bits
        {u"low", -32768},           // the least 16-bit kind
        {u"high", 32767},
        {u"neg", -5},
        {u"caf\u00e9", 24},         // a unit from 128 on
    };
    TvxKeywordIndex index;
    for (const auto &w : words)
        index.Add(w.Word, w.Kind);
    for (const auto &w : words) {
        const std::u16string lower(w.Word);
        EXPECT_EQ(index.FindLower(lower), w.Kind) << QString::fromStdU16String(lower).toStdString();
        // Qt's toUpper also changes the accented letter, so the lookup has to fold case beyond
        // ASCII.
        const QString upper = QString::fromStdU16String(lower).toUpper();
        EXPECT_EQ(index.Find(upper, 32), w.Kind) << upper.toStdString();
        const std::u16string u = upper.toStdU16String();
        if (std::any_of(u.begin(), u.end(), [](char16_t c) { return c >= 128; }))
            continue; // not ASCII: no scanner asks FindAsciiHashed
        EXPECT_EQ(index.FindAsciiHashed(u.data(), u.size(), TvxKeywordIndex::Hash(u.data(), u.size())), w.Kind)
            << upper.toStdString();
    }
    // Near misses: one character more, less or other, in either table part.
    for (const char16_t *miss : {u"distinc", u"distincts", u"distinkt", u"interval_", u"intervalz", u"current_timestam",
                                 u"current_timestampx", u"current-timestamp", u"wid", u"lows"}) {
        const std::u16string_view w(miss);
        // "intervalz" shares eight characters with both "interval" and "intervals", so length and
        // last character must both be compared.
        EXPECT_EQ(index.FindAsciiHashed(w.data(), w.size(), TvxKeywordIndex::Hash(w.data(), w.size())), -1)
            << QString::fromUtf16(miss).toStdString();
        EXPECT_EQ(index.Find(QStringView(w), 32), -1) << QString::fromUtf16(miss).toStdString();
    }
}

TEST(Scanner, FlagsDefaultOn)
{
    TToyScanner s;
    // Read before Init, so both values come from construction.
    EXPECT_TRUE(s.AllowComments());
    EXPECT_TRUE(s.AllowSpaces());
}

TEST(ScannerBuffer, ReadPeekGetStringAndSetPos)
{
    TvxBuffer b;
    b.Fill(QStringLiteral("abcdef"));
    EXPECT_EQ(b.bufLen, 6);
    EXPECT_EQ(b.Peek(), 'a');
    EXPECT_EQ(b.Read(), 'a');
    EXPECT_EQ(b.Pos(), 1);
    // Offsets 0 and 4 are both left out, which leaves the characters at 1, 2 and 3. With 2 and 3
    // nothing lies between, and the result is empty.
    EXPECT_EQ(b.GetString(0, 4), QStringLiteral("bcd")); // strictly between
    EXPECT_EQ(b.GetString(2, 3), QString());
    b.SetPos(0);
    EXPECT_EQ(b.Pos(), 1); // 0 or less means 1
    b.SetPos(-5);
    EXPECT_EQ(b.Pos(), 1);
    b.SetPos(99);
    // A position beyond the end is cut to the length, 6. There Read() and Peek() give -1, and
    // Read() does not advance.
    EXPECT_EQ(b.Pos(), 6);
    EXPECT_EQ(b.Read(), -1);
    EXPECT_EQ(b.Peek(), -1);
    EXPECT_EQ(b.Pos(), 6);
}

TEST(ScannerStartTable, EntriesDefaultAndGrowth)
{
    TvxStartTable t;
    EXPECT_EQ(t.DefaultState(), 0);
    EXPECT_EQ(t.GetItems(u'a'), 0);
    t.SetDefaultState(7);
    // The default answers for units without an entry at the time of asking, so changing it alters
    // what u'a' gives without adding an entry.
    EXPECT_EQ(t.GetItems(u'a'), 7);
    // More than one growth step, ASCII and beyond.
    for (int i = 0; i < 70; ++i)
        t.SetItems(char16_t(0x400 + i), int16_t(i + 1));
    t.SetItems(u'(', 3);
    // 70 units from 0x400 to 0x445, plus the bracket.
    EXPECT_EQ(t.EntriesCount(), 71);
    for (int i = 0; i < 70; ++i)
        EXPECT_EQ(t.GetItems(char16_t(0x400 + i)), i + 1);
    EXPECT_EQ(t.GetItems(u'('), 3);
    t.SetItems(u'(', 4); // replaces, no new entry
    EXPECT_EQ(t.GetItems(u'('), 4);
    EXPECT_EQ(t.EntriesCount(), 71);
    // 0x4FF lies beyond the units added, so it gives the default of 7 and not a neighbour's state.
    EXPECT_EQ(t.GetItems(char16_t(0x4FF)), 7);
}

TEST(ScannerCharSet, AllCodeUnits)
{
    TvxCharSet set;
    EXPECT_FALSE(set.GetItems(u' '));
    set.SetItems(u' ', true);
    // The highest UTF-16 code unit, which the set must be able to hold.
    set.SetItems(char16_t(0xFFFF), true);
    EXPECT_TRUE(set[u' ']);
    EXPECT_TRUE(set.GetItems(char16_t(0xFFFF)));
    set.SetItems(u' ', false);
    EXPECT_FALSE(set[u' ']);
}

TEST(ScannerTokenTable, NamesAndKinds)
{
    const TvxTokenTable &t = Table();
    EXPECT_EQ(t.KeywordKind(u"Select"), KeywordKind("select"));
    EXPECT_EQ(t.KeywordKind(u"nosuch"), -1);
    EXPECT_EQ(t.SymbolKind(QStringLiteral("<>")), kNotEq);
    EXPECT_EQ(t.TokenClassKind(QStringLiteral("string")), kString);
    ASSERT_NE(t.TokenSet(QStringLiteral("any keyword")), nullptr);
    // The set holds one kind per keyword, so its size has to follow the keyword list.
    EXPECT_EQ(t.TokenSet(QStringLiteral("any keyword"))->size(), Keywords().size());
    // The printed name of a symbol includes the double quotes around it.
    EXPECT_EQ(t.KindName(kNotEq), QStringLiteral("\"<>\""));
    EXPECT_GT(t.KindCount(), kFirstKeyword);
}
