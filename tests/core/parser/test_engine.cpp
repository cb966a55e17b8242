// Parser engine primitives: way points, way lists and pools, matching and
// look-ahead, replay, and the parse error.
#include "ToySql.h"

#include <gtest/gtest.h>

#include <thread>

using namespace vxplatform;

namespace {

using namespace toy;

// A parser over a one-rule grammar, for calling the primitives directly.
struct TFixture
{
    // The parser works on the scanner and the grammar, so both are declared before it. Members are
    // destroyed in reverse order, which frees the parser first; keep this order.
    TToyScanner Scanner;
    std::unique_ptr<TvxGrammar> Grammar;
    std::unique_ptr<TToyParser> Parser;

    explicit TFixture(const QString &AText)
    {
        Scanner.Init(AText);
        // The rule is there because a parser needs a grammar. The tests that use this fixture call
        // the primitives directly and do not parse by it.
        Grammar = std::make_unique<TvxGrammar>(QStringLiteral("r = A"), Table(), TvxPredicateTable());
        Parser = std::make_unique<TToyParser>(&Scanner, nullptr, *Grammar);
    }
};

} // namespace

TEST(WayPoints, SharedPrefixesAreFreedWithTheirLastHolder)
{
    TvxQBWayPointsCache &cache = WayPointsCache();
    // The cache is shared with other tests, so the counts are compared with this starting value
    // and not with zero.
    const int64_t before = cache.LiveCount();
    PvxWayPoint root = cache.Get(nullptr, 0);
    // Get does not count a reference for its caller. Without this call the root would be held by
    // its children alone.
    RetainWayPoint(root);
    EXPECT_EQ(root->TokenNum, -1);
    // Set before the children are made, because a child takes the value over at its creation.
    root->TokenNum = 4;
    PvxWayPoint a = cache.Get(root, 1);
    PvxWayPoint b = cache.Get(root, 2);
    EXPECT_EQ(a->TokenNum, 4); // copied from the parent
    // One reference from the test and one from each of the two children.
    EXPECT_EQ(root->RefCount, 3);
    RetainWayPoint(a);
    RetainWayPoint(b);
    ReleaseWayPoint(root); // still held by its children
    EXPECT_EQ(cache.LiveCount(), before + 3);
    // Frees a and drops its hold on the root, which b still keeps alive: three live points become
    // two.
    ReleaseWayPoint(a);
    EXPECT_EQ(cache.LiveCount(), before + 2);
    ReleaseWayPoint(b); // frees b and then the root
    EXPECT_EQ(cache.LiveCount(), before);
}

TEST(WayPoints, ListOperationsKeepReferencesRight)
{
    TvxQBWayPointsCache &cache = WayPointsCache();
    const int64_t before = cache.LiveCount();
    {
        TvxWayPointsList a, b;
        PvxWayPoint root = cache.Get(nullptr, 0);
        a.Add(root);
        a.Add(cache.Get(root, 1));
        a.Add(cache.Get(root, 2));
        b.CopyFrom(a);
        EXPECT_EQ(b.Count(), 3);
        EXPECT_EQ(root->RefCount, 4); // two lists, two children
        b.AddFrom(a);
        // Adding a list appends without looking for duplicates, so b now holds each of the three
        // points twice.
        EXPECT_EQ(b.Count(), 6);
        // Gives up one reference to the root, which lives on through b and through its children.
        a.Delete(0);
        EXPECT_EQ(a.Count(), 2);
        TvxWayPointsList c;
        c.MoveFrom(b);
        EXPECT_EQ(b.Count(), 0);
        EXPECT_EQ(c.Count(), 6);
        // The path is read from the root down to the point: 0 for the root, then 1 for its first
        // child.
        EXPECT_EQ(TvxBaseParser::UnrollWayStr(c[1]), QStringLiteral("01"));
        c.Clear();
        // With c cleared, a still holds the two children, and they hold the root, so all three
        // points are alive. They go when the lists leave the block.
        EXPECT_EQ(cache.LiveCount(), before + 3);
    }
    EXPECT_EQ(cache.LiveCount(), before);
}

TEST(WayPoints, ListPoolRecyclesEmptyLists)
{
    TvxQBWayPointListsCache &pool = WayPointListsCache();
    TvxWayPointsList *l = pool.Get();
    l->Add(WayPointsCache().Get(nullptr, 0));
    // Taken while the list is out of the pool, so that putting it back must raise the count by
    // exactly one.
    const int count = pool.Count();
    pool.Put(l);
    EXPECT_EQ(pool.Count(), count + 1);
    TvxWayPointsList *again = pool.Get();
    // The list returned last is handed out first. It was put back with a way point in it, so the
    // pool has to empty it, or the next user would start with foreign ways.
    EXPECT_EQ(again, l);
    EXPECT_TRUE(again->IsEmpty());
    pool.Put(again);
}

TEST(Engine, ExpectStepsOverSpacesAndCommentsAsTheScannerAllows)
{
    const struct
    {
        bool AllowComments;
        bool AllowSpaces;
        const char *Text;
        bool Matches;
    } cases[] = {
        {true, true, "  /* c */ \n a", true},
        {false, true, "  /* c */ a", false},
        {true, false, " a", false},
        {true, true, "'a", false}, // wrong kind
    };
    for (const auto &c : cases) {
        TFixture f(QString::fromLatin1(c.Text));
        f.Scanner.SetAllowComments(c.AllowComments);
        f.Scanner.SetAllowSpaces(c.AllowSpaces);
        TvxPooledWayList ways;
        // A new way without a parent stands before the first token, with token number -1.
        ways->Add(WayPointsCache().Get(nullptr, 0));
        // Works on the list in place: ways whose next token has the kind move onto that token, the
        // others are removed. An empty list therefore means no match.
        f.Parser->Expect(*ways, KeywordKind("a"));
        EXPECT_EQ(!ways->IsEmpty(), c.Matches) << c.Text;
        if (c.Matches) {
            // Spaces, comments and line breaks are numbered as tokens too. In the first case "a"
            // is token 5, behind a space, the comment, a space, the line break and another space.
            EXPECT_EQ(f.Scanner.Token(ways->First()->TokenNum)->val(), QStringLiteral("a"));
            EXPECT_EQ(f.Parser->LastGoodToken(), ways->First()->TokenNum);
        }
    }
}

TEST(Engine, PartialTokenNeverMatches)
{
    TFixture f(QStringLiteral("'abc"));
    TvxPooledWayList ways;
    ways->Add(WayPointsCache().Get(nullptr, 0));
    // The kind does fit, so it is the partial mark alone that makes the match fail. Token 0 is
    // then recorded as the bad token, and the last good one stays at -1.
    f.Parser->Expect(*ways, kString);
    EXPECT_TRUE(ways->IsEmpty());
    EXPECT_EQ(f.Parser->LastGoodToken(), -1);
    EXPECT_EQ(f.Parser->BadToken(), 0);
}

TEST(Engine, LookAheadFilters)
{
    // Ways standing before: a (index -1), b (after a), like (after b).
    TFixture f(QStringLiteral("a /*x*/ b\n like c"));
    auto makeWays = [&](TvxWayPointsList &AList) {
        // Token 0 is "a", token 4 is "b" and token 7 is "like". Data gets the same number as the
        // position, so the helper below can name the ways that are left.
        for (int tokenNum : {-1, 0, 4}) {
            PvxWayPoint w = WayPointsCache().Get(nullptr, tokenNum);
            w->TokenNum = tokenNum;
            AList.Add(w);
        }
    };
    auto datas = [](const TvxWayPointsList &AList) {
        QString s;
        for (int i = 0; i < AList.Count(); ++i)
            s += QString::number(AList[i]->Data) + QLatin1Char(' ');
        return s.trimmed();
    };
    f.Scanner.SetAllowComments(false); // filters step over comments regardless
    {
        TvxPooledWayList l;
        makeWays(*l);
        // The first way has "a" ahead and is dropped; the other two have "b" and "like" ahead and
        // stay. The result tells whether a way is left.
        EXPECT_TRUE(f.Parser->FilterWaysByKinds(*l, {KeywordKind("b"), KeywordKind("like")}));
        EXPECT_EQ(datas(*l), QStringLiteral("0 4"));
    }
    {
        TvxPooledWayList l;
        makeWays(*l);
        EXPECT_TRUE(f.Parser->ExcludeWaysByKind(*l, KeywordKind("b")));
        EXPECT_EQ(datas(*l), QStringLiteral("-1 4"));
    }
    {
        TvxPooledWayList l;
        makeWays(*l);
        // Second significant token: b for the first way, like for the second.
        EXPECT_TRUE(f.Parser->ExcludeWaysBySecondKinds(*l, {KeywordKind("like")}));
        EXPECT_EQ(datas(*l), QStringLiteral("-1 4"));
    }
    {
        TvxPooledWayList l;
        makeWays(*l);
        // Upper-case texts match the lower-case words of the input. The ways in front of "a" and
        // "like" go, and the one in front of "b" is left.
        EXPECT_TRUE(f.Parser->ExcludeWaysByTexts(*l, QStringList{QStringLiteral("A"), QStringLiteral("LIKE")}));
        EXPECT_EQ(datas(*l), QStringLiteral("0"));
    }
    {
        TvxPooledWayList l;
        makeWays(*l);
        EXPECT_FALSE(f.Parser->FilterWaysByKind(*l, kString));
        EXPECT_TRUE(l->IsEmpty());
        EXPECT_FALSE(f.Parser->FilterWaysByKind(*l, kString)); // empty on entry
    }
}

TEST(Engine, MarkWaysAndUnroll)
{
    TFixture f(QStringLiteral("a"));
    PvxWayPoint root = WayPointsCache().Get(nullptr, 0);
    // The extra reference keeps the root valid for the comparison below and is given back after
    // the lists are gone.
    RetainWayPoint(root);
    {
        TvxPooledWayList l, dst;
        l->Add(root);
        // Marking puts a child with the given number in place of each way, so the path grows from
        // 0 to 03 and then to 031.
        f.Parser->MarkWays(*l, 3);
        f.Parser->MarkWays(*l, 1);
        // Adds the marked ways to the other list and leaves the source as it was: 031 here, 0310
        // there.
        f.Parser->AddMarkedWays(*dst, *l, 0);
        EXPECT_EQ(l->Count(), 1);
        EXPECT_EQ(TvxBaseParser::UnrollWayStr(l->First()), QStringLiteral("031"));
        EXPECT_EQ(TvxBaseParser::UnrollWayStr(dst->First()), QStringLiteral("0310"));
        // Prepares the path for reading from the root onwards. Each GetWayNode call returns the
        // next point and moves on, so the four points 0, 3, 1, 0 allow four calls and the fifth
        // raises the assertion.
        f.Parser->UnrollWay(dst->First());
        EXPECT_EQ(f.Parser->GetWayNode(), root);
        EXPECT_EQ(f.Parser->GetWayNode()->Data, 3);
        EXPECT_EQ(f.Parser->GetWayNode()->Data, 1);
        EXPECT_EQ(f.Parser->GetWayNode()->Data, 0);
        EXPECT_THROW(f.Parser->GetWayNode(), EAssertionFailed);
        // The parser starts in front of the first token, so one step is needed before CurrentToken
        // gives "a".
        f.Parser->AdvanceToken();
        EXPECT_EQ(f.Parser->CurrentToken()->val(), QStringLiteral("a"));
        f.Parser->AdvanceToken();
        EXPECT_TRUE(f.Parser->CurrentToken()->IsEof());
    }
    ReleaseWayPoint(root);
}

// A parser freed at a thread's exit after the thread's kept buffers (one
// held by a builder in a static, say) gives its buffers to nothing: the
// kept buffers are not used after they are gone.
TEST(Engine, AThreadsKeptBuffersAreNotUsedAfterTheyAreGone)
{
    std::thread([] {
        struct TLate
        {
            std::vector<int> Buffer = std::vector<int>(16);
            ~TLate()
            {
                // Runs while the thread ends, when its kept buffers are already destroyed. Both
                // calls must then do nothing harmful.
                vxGiveKeptBuffer(Buffer);
                std::vector<int> taken;
                vxTakeKeptBuffer(taken);
                Taken = taken.capacity();
            }
            size_t Taken = 0;
        };
        // Made before the kept buffers, so freed after them.
        thread_local TLate late;
        // Objects local to a thread are destroyed in reverse order of their construction, so late
        // has to exist before the calls below first touch the kept buffers.
        late.Buffer.resize(32);
        std::vector<int> first(8);
        vxGiveKeptBuffer(first);
        std::vector<int> again;
        vxTakeKeptBuffer(again);
        // While the thread is running, a buffer given back is handed out again with the room it
        // had.
        EXPECT_GE(again.capacity(), 8u);
    }).join();
}

TEST(ParseError, MessageForms)
{
    TToyScanner s;
    s.Init(QStringLiteral("select\n  x"));
    // The tokens are "select", the line break, the spaces and then x as number 3. Two spaces
    // precede it, so its position in the line counts as 3.
    const TvxToken *x = s.Token(3);
    ASSERT_EQ(x->val(), QStringLiteral("x"));

    EvxSQLError withToken(QStringLiteral("Bad statement."), x);
    EXPECT_EQ(withToken.Message(), QStringLiteral("Bad statement.\r\n Unexpected token \"x\" at line 2, pos 3"));
    EXPECT_EQ(withToken.ErrorMessage(), QStringLiteral("Bad statement."));
    EXPECT_EQ(withToken.ErrorPos(), x->pos());
    EXPECT_EQ(withToken.ErrorTokenValue(), QStringLiteral("x"));
    EXPECT_EQ(withToken.ErrorKind(), ekNotSelectStatement);
    EXPECT_EQ(withToken.ClassName(), QStringLiteral("EvxSQLError"));

    // Without a token there is nothing to point at: the message gets no second line and the
    // position fields hold -1.
    EvxSQLError noToken(QStringLiteral("Bad statement."), nullptr);
    EXPECT_EQ(noToken.Message(), QStringLiteral("Bad statement."));
    EXPECT_EQ(noToken.ErrorPos().pos, -1);
    EXPECT_EQ(noToken.ErrorPos().col, -1);
    EXPECT_TRUE(noToken.ErrorTokenValue().isEmpty());

    EvxSQLError withKind(QStringLiteral("M"), x, ekNotASingleSelectStatement);
    EXPECT_EQ(withKind.ErrorKind(), ekNotASingleSelectStatement);

    EvxSQLError kept(QStringLiteral("M"), QStringLiteral("y"), TvxPos{10, 4, 7});
    EXPECT_EQ(kept.Message(), QStringLiteral("M\r\n Unexpected token \"y\" at line 7, pos 4"));

    EvxSQLError shortForm(QStringLiteral("M"), QStringLiteral("y"));
    EXPECT_EQ(shortForm.Message(), QStringLiteral("M\r\n Unexpected token \"y\""));
    EXPECT_EQ(shortForm.ErrorPos().pos, -1);

    // Writing the position or the token rebuilds the message.
    shortForm.SetErrorPos(TvxPos{0, 2, 5});
    EXPECT_EQ(shortForm.Message(), QStringLiteral("M\r\n Unexpected token \"y\" at line 5, pos 2"));
    shortForm.SetErrorTokenValue(QStringLiteral("z"));
    EXPECT_EQ(shortForm.Message(), QStringLiteral("M\r\n Unexpected token \"z\" at line 5, pos 2"));
    // With an empty token text the whole second line goes, although the position set above is
    // still there.
    shortForm.SetErrorTokenValue(QString());
    EXPECT_EQ(shortForm.Message(), QStringLiteral("M"));
}

TEST(Engine, ClassReferencesCreateScannersAndParsers)
{
    struct TParser : TToyParser
    {
        // A class reference passes just a scanner and a context, so a parser created that way has
        // to bring its own grammar.
        TParser(TvxBaseScanner *AScanner, TvxBaseSQLContext *AContext)
            : TToyParser(AScanner, AContext, SqlGrammarTables())
        {
        }
    };
    const TvxBaseScannerClass scannerClass = vxScannerClass<TToyScanner>();
    const TvxBaseParserClass parserClass = vxParserClass<TParser>();
    std::unique_ptr<TvxBaseScanner> scanner = scannerClass();
    // Written as "c1" because "c" alone is a keyword of this dialect and would not match the
    // identifier rule.
    scanner->Init(QStringLiteral("c1"));
    std::unique_ptr<TvxBaseParser> parser = parserClass(scanner.get(), nullptr);
    EXPECT_EQ(parser->GetScanner(), scanner.get());
    EXPECT_TRUE(parser->StrictLogicalExpressions());
    EXPECT_FALSE(parser->AllowBooleanConstants());
    EXPECT_TRUE(parser->DoubleQuotedIdentifiers);
    TvxPooledWayList ways;
    ways->Add(WayPointsCache().Get(nullptr, 0));
    // Runs a single rule as the entry point. Expecting the end of the text afterwards proves that
    // the rule used up the whole input, and one way left means it matched in just one manner.
    parser->EntryWayCalc(TvxParseEntry::Identifier, *ways);
    parser->Expect(*ways, vxTokenEof);
    EXPECT_EQ(ways->Count(), 1);
}
