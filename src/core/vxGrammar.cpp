/*
 * Reads a textual grammar into one node tree per rule, works out what each construct may begin
 * with and be followed by, and lays the result out in compact tables. TvxGrammarLoader lexes and
 * parses the text, takes token kinds from a TvxTokenTable and predicates from a TvxPredicateTable,
 * and writes straight into the TvxGrammar it is given. The constructor then runs Compute, Validate
 * and MakeBriefs; the order matters, since the later steps read the nullability, ids and packed
 * sets that Compute leaves in the nodes. Faults in the grammar text come out as EvxGrammarError.
 */
#include "core/vxGrammar.h"
#include "core/vxGrammarAfter_p.h"
#include "core/vxGrammarLookahead_p.h"

#include "core/vxParser.h"
#include "core/vxScanner.h"

#include <atomic>
#include <QFile>

#include <algorithm>
#include <bit>
#include <deque>

#include <set>

// --- TvxKindSet ---------------------------------------------------------------

bool TvxKindSet::Unite(const TvxKindSet &AOther)
{
    // The set only grows, and the answer tells whether a kind was new: {1, 2} united with {2, 3}
    // becomes {1, 2, 3} and gives true, the same call again gives false. The work lists in Compute
    // run dry because of this. The sets may differ in length; missing words count as empty.
    if (AOther.fBits.size() > fBits.size())
        fBits.resize(AOther.fBits.size(), 0);
    bool changed = false;
    for (size_t i = 0; i < AOther.fBits.size(); ++i) {
        const uint64_t v = fBits[i] | AOther.fBits[i];
        if (v != fBits[i]) {
            fBits[i] = v;
            changed = true;
        }
    }
    return changed;
}

bool TvxKindSet::IsEmpty() const
{
    // A set can carry words without a single bit, so the length of fBits alone does not tell.
    for (uint64_t w : fBits)
        if (w)
            return false;
    return true;
}

std::vector<int> TvxKindSet::Kinds() const
{
    // The kinds come out in ascending order. Bit b of word w is kind w * 64 + b, so bit 6 of word
    // 1 is kind 70.
    std::vector<int> result;
    for (size_t w = 0; w < fBits.size(); ++w)
        for (int b = 0; b < 64; ++b)
            if ((fBits[w] >> b) & 1u)
                result.push_back(static_cast<int>(w * 64 + b));
    return result;
}

// --- TvxPredicateTable ----------------------------------------------------------

namespace {

// The ready-made predicates that read only the kinds of the tokens after a
// way (named, so that Register can tell them).
struct TExcludeSecondKinds
{
    std::vector<int> Kinds;
    bool operator()(TvxBaseParser &AParser, TvxWayPointsList &AWays) const
    {
        // The parser call edits AWays in place, so the answer is read from the list afterwards;
        // false means that no way is left.
        AParser.ExcludeWaysBySecondKinds(AWays, Kinds);
        return !AWays.IsEmpty();
    }
};

struct TExcludeKinds
{
    std::vector<int> Kinds;
    bool operator()(TvxBaseParser &AParser, TvxWayPointsList &AWays) const
    {
        return AParser.ExcludeWaysByKinds(AWays, Kinds);
    }
};

struct TFilterKinds
{
    std::vector<int> Kinds;
    bool operator()(TvxBaseParser &AParser, TvxWayPointsList &AWays) const
    {
        return AParser.FilterWaysByKinds(AWays, Kinds);
    }
};

// Reads the parser's settings only: its answer holds for a whole pass.
struct TWhen
{
    // A field of a named type rather than a lambda's capture, so that Register can copy it out of
    // the std::function and make a settle function from it.
    std::function<bool(const TvxBaseParser &)> Condition;
    bool operator()(TvxBaseParser &AParser, TvxWayPointsList &AWays) const
    {
        // All or nothing: a false condition drops every way, a true one leaves the list as it is.
        if (!Condition(AParser))
            AWays.Clear();
        return !AWays.IsEmpty();
    }
};

} // namespace

void TvxPredicateTable::Register(const QString &AName, TvxGrammarPredicate APredicate)
{
    TvxPredicateSettle settle;
    // target finds the TWhen inside the std::function; its condition then answers Keeps for true
    // and Drops for false. It has to be copied before APredicate is moved away below. Any other
    // predicate passes on an empty settle function, which counts as having none.
    if (const TWhen *when = APredicate.target<TWhen>())
        settle = [condition = when->Condition](const TvxBaseParser &AParser) {
            return condition(AParser) ? TvxPredicateSettled::Keeps : TvxPredicateSettled::Drops;
        };
    Register(AName, std::move(APredicate), std::move(settle));
}

void TvxPredicateTable::Register(const QString &AName, TvxGrammarPredicate APredicate, TvxPredicateSettle ASettle)
{
    int ahead = 0;
    // target matches only the exact type stored, so a lambda that calls one of these predicates is
    // not recognized and gets 0. The look must come before the predicate is moved into fItems.
    if (APredicate.target<TExcludeKinds>() || APredicate.target<TFilterKinds>())
        ahead = 1;
    else if (APredicate.target<TExcludeSecondKinds>())
        ahead = 2;
    fAhead[AName] = ahead;
    fItems[AName] = std::move(APredicate);
    // Registering a name again replaces its predicate, so the settle function of the earlier one
    // has to go too; it would otherwise answer for a predicate it does not belong to.
    if (ASettle)
        fSettles[AName] = std::move(ASettle);
    else
        fSettles.erase(AName);
}

int TvxPredicateTable::Ahead(const QString &AName) const
{
    // 0 stands both for an unknown name and for a predicate whose reach cannot be told from its
    // type.
    auto it = fAhead.find(AName);
    return it == fAhead.end() ? 0 : it->second;
}

const TvxPredicateSettle *TvxPredicateTable::Settle(const QString &AName) const
{
    auto it = fSettles.find(AName);
    return it == fSettles.end() ? nullptr : &it->second;
}

const TvxGrammarPredicate *TvxPredicateTable::Find(const QString &AName) const
{
    auto it = fItems.find(AName);
    return it == fItems.end() ? nullptr : &it->second;
}

TvxGrammarPredicate TvxPredicateTable::ExcludeSecondKinds(std::vector<int> AKinds)
{
    return TExcludeSecondKinds{std::move(AKinds)};
}

// The functor keeps its own type inside the returned std::function. Register reads the reach from
// that type, and DropGuardedKinds takes the Kinds out to narrow look-ahead sets; wrapping the
// result in another callable would lose both.
TvxGrammarPredicate TvxPredicateTable::ExcludeKinds(std::vector<int> AKinds)
{
    return TExcludeKinds{std::move(AKinds)};
}

TvxGrammarPredicate TvxPredicateTable::FilterKinds(std::vector<int> AKinds)
{
    return TFilterKinds{std::move(AKinds)};
}

TvxGrammarPredicate TvxPredicateTable::When(std::function<bool(const TvxBaseParser &)> ACondition)
{
    return TWhen{std::move(ACondition)};
}

// --- Loading ------------------------------------------------------------------

namespace {

using NT = TvxGrammarNodeType;

enum class TLexType { Word, Backtick, Class, Symbol, LParen, RParen, LBracket, RBracket, LBrace, RBrace, Bar,
                      Eps, Pred, Tilde, Lt, Gt, Label, End };

struct TLex
{
    // A default-made lexeme is the end mark, which Lex relies on when it closes the list.
    TLexType Type = TLexType::End;
    QString Text;
};

// With the hyphen included, order-item is one word. Load holds rule names to the same characters,
// so that a bare word in a body can name a rule.
bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u'$' || c == u'#';
}

} // namespace

class TvxGrammarLoader
{
public:
    TvxGrammarLoader(TvxGrammar &AGrammar, const TvxTokenTable &ATokens, const TvxPredicateTable &APredicates)
        : G(AGrammar), Tokens(ATokens), Preds(APredicates)
    {
    }

    void Load(const QString &AText);

private:
    // Line is the 1-based number of the line where the text starts. Continuation lines are joined
    // into Text, so an error in one of them is reported at that first line.
    struct TLine
    {
        int Line;
        QString Text;
    };

    // Being noreturn, it lets callers end a branch without a return value. The place in the
    // message comes from CurrentRule and CurrentLine, which Load has to set before it parses
    // anything; an empty CurrentRule is reported as "grammar".
    [[noreturn]] void Fail(const QString &AMessage) const
    {
        QString where = CurrentRule.isEmpty() ? QStringLiteral("grammar") : QStringLiteral("rule '%1'").arg(CurrentRule);
        throw EvxGrammarError(QStringLiteral("Grammar error in %1 (line %2): %3").arg(where).arg(CurrentLine).arg(AMessage));
    }

    void Lex(const QString &ABody);
    const TLex &Peek() const { return Lexes[LexPos]; }
    // Returns a copy and does not check the end, so a caller must look at Peek first and not step
    // past the End lexeme.
    TLex Next() { return Lexes[LexPos++]; }

    TvxGrammarNode ParseAlternatives(TLexType AClose);
    TvxGrammarNode ParseSequence(TLexType AClose);
    void ParseExitGuard(TvxGrammarNode &ANode);
    TvxGrammarNode ResolveTerminal(const TLex &ALex, bool AAllowRule);
    int PredicateIndex(const QString &AName);
    int SetIndexFor(const QString &AName);
    void ParseSetLine(const QString &AText);

    TvxGrammar &G;
    const TvxTokenTable &Tokens;
    const TvxPredicateTable &Preds;
    std::vector<TLex> Lexes;
    size_t LexPos = 0;
    QString CurrentRule;
    int CurrentLine = 0;
    // Needed only while loading: nodes carry the index, not the name.
    std::unordered_map<QString, int> PredIndex;
};

void TvxGrammarLoader::Lex(const QString &ABody)
{
    Lexes.clear();
    LexPos = 0;
    const int n = static_cast<int>(ABody.size());
    int i = 0;
    // Expects i at the opening mark and leaves it behind the closing one, answering the text
    // between. There is no escape, so the first AClose ends it: *id* gives id and moves i by 4.
    auto closing = [&](QChar AClose, const char *AWhat) {
        const int start = i + 1;
        const int end = static_cast<int>(ABody.indexOf(AClose, start));
        if (end < 0)
            Fail(QStringLiteral("unterminated %1").arg(QLatin1String(AWhat)));
        i = end + 1;
        return ABody.mid(start, end - start);
    };
    while (i < n) {
        const QChar c = ABody[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        TLex lex;
        switch (c.unicode()) {
        case '(': lex.Type = TLexType::LParen; ++i; break;
        case ')': lex.Type = TLexType::RParen; ++i; break;
        case '[': lex.Type = TLexType::LBracket; ++i; break;
        case ']': lex.Type = TLexType::RBracket; ++i; break;
        case '{': lex.Type = TLexType::LBrace; ++i; break;
        case '}': lex.Type = TLexType::RBrace; ++i; break;
        case '|': lex.Type = TLexType::Bar; ++i; break;
        case '~': lex.Type = TLexType::Tilde; ++i; break;
        case '<': lex.Type = TLexType::Lt; ++i; break;
        case '>': lex.Type = TLexType::Gt; ++i; break;
        // Needs a case of its own ahead of the default, because this character is a letter and
        // would otherwise start a word.
        case 0x03B5: lex.Type = TLexType::Eps; ++i; break;
        case '"': {
            // A symbol; a doubled quote right after the opening one is the
            // symbol made of one double quote.
            if (i + 2 < n && ABody[i + 1] == u'"' && ABody[i + 2] == u'"') {
                lex.Type = TLexType::Symbol;
                lex.Text = QStringLiteral("\"");
                i += 3;
                break;
            }
            lex.Type = TLexType::Symbol;
            lex.Text = closing(u'"', "symbol");
            // Reached with no text by two quotes that no third one follows; three in a row were
            // taken above as the quote symbol.
            if (lex.Text.isEmpty())
                Fail(QStringLiteral("empty symbol"));
            break;
        }
        case '`':
            lex.Type = TLexType::Backtick;
            lex.Text = closing(u'`', "rule name");
            break;
        case '*':
            lex.Type = TLexType::Class;
            lex.Text = closing(u'*', "token class").trimmed();
            break;
        case '?': {
            int j = i + 1;
            while (j < n && IsWordChar(ABody[j]))
                ++j;
            if (j == i + 1)
                Fail(QStringLiteral("a predicate name must follow \"?\""));
            lex.Type = TLexType::Pred;
            lex.Text = ABody.mid(i + 1, j - i - 1);
            i = j;
            break;
        }
        default: {
            if (!IsWordChar(c))
                Fail(QStringLiteral("unexpected character '%1'").arg(c));
            int j = i;
            while (j < n && IsWordChar(ABody[j]))
                ++j;
            // A trailing hyphen belongs to the notation, not to the word.
            lex.Type = TLexType::Word;
            lex.Text = ABody.mid(i, j - i);
            i = j;
            // Only a colon directly after the word makes a label. After a space the colon is lexed
            // by itself and fails as an unexpected character.
            if (i < n && ABody[i] == u':') {
                // "name:" labels the alternative it begins.
                lex.Type = TLexType::Label;
                ++i;
            }
            break;
        }
        }
        Lexes.push_back(lex);
    }
    // The End lexeme lets the parsing code call Peek without a bounds check, and makes an empty
    // body a valid list.
    Lexes.push_back(TLex{});
}

int TvxGrammarLoader::PredicateIndex(const QString &AName)
{
    auto it = PredIndex.find(AName);
    if (it != PredIndex.end())
        return it->second;
    const TvxGrammarPredicate *p = Preds.Find(AName);
    if (!p)
        Fail(QStringLiteral("unknown predicate '%1'").arg(AName));
    // Predicates are numbered in the order of their first use. One index reads all four vectors,
    // so they must grow together; a predicate without a settle function gets an empty one to keep
    // them in step.
    const int index = static_cast<int>(G.fPredicates.size());
    G.fPredicates.push_back(*p);
    G.fPredicateNames.push_back(AName);
    G.fPredicateAhead.push_back(Preds.Ahead(AName));
    const TvxPredicateSettle *settle = Preds.Settle(AName);
    G.fPredicateSettles.push_back(settle ? *settle : TvxPredicateSettle());
    G.fHasPredicateSettles = G.fHasPredicateSettles || settle;
    PredIndex.emplace(AName, index);
    return index;
}

int TvxGrammarLoader::SetIndexFor(const QString &AName)
{
    // Sets already in the grammar come first, so an earlier @set line hides a token table set of
    // the same name. Otherwise the table's set is copied in once, on first use, and kept under its
    // name. -1 means that neither knows the name.
    auto it = G.fSetIndex.find(AName);
    if (it != G.fSetIndex.end())
        return it->second;
    const std::vector<int> *kinds = Tokens.TokenSet(AName);
    if (!kinds)
        return -1;
    TvxKindSet set(G.fKindCount);
    for (int k : *kinds)
        set.Add(k);
    const int index = static_cast<int>(G.fSets.size());
    G.fSets.push_back(set);
    G.fSetIndex.emplace(AName, index);
    return index;
}

TvxGrammarNode TvxGrammarLoader::ResolveTerminal(const TLex &ALex, bool AAllowRule)
{
    TvxGrammarNode node;
    node.Line = CurrentLine;
    // node is moved out by these helpers, so a path may call only one of them, and only as its
    // result.
    auto asTerminal = [&](int AKind) {
        node.Type = TvxGrammarNodeType::Terminal;
        node.Kind = AKind;
        return std::move(node);
    };
    auto asRule = [&](int AIndex) {
        node.Type = TvxGrammarNodeType::Rule;
        node.Index = AIndex;
        return std::move(node);
    };
    auto asSet = [&](int AIndex) {
        node.Type = TvxGrammarNodeType::TokenSet;
        node.Index = AIndex;
        return std::move(node);
    };
    // The order of the lookups settles names with more than one meaning. A bare word is tried as
    // keyword, rule, token class and then set. Backticks leave keywords out, so a rule that shares
    // its name with a keyword can be called only in backticks. With AAllowRule false, as in set
    // lines and exit sets, rules are not considered.
    switch (ALex.Type) {
    case TLexType::Symbol: {
        const int k = Tokens.SymbolKind(ALex.Text);
        if (k < 0)
            Fail(QStringLiteral("unknown symbol \"%1\"").arg(ALex.Text));
        return asTerminal(k);
    }
    case TLexType::Class: {
        const int k = Tokens.TokenClassKind(ALex.Text);
        if (k >= 0)
            return asTerminal(k);
        const int s = SetIndexFor(ALex.Text);
        if (s >= 0)
            return asSet(s);
        Fail(QStringLiteral("unknown token class '%1'").arg(ALex.Text));
    }
    case TLexType::Backtick: {
        const int r = AAllowRule ? G.RuleIndex(ALex.Text) : -1;
        if (r >= 0)
            return asRule(r);
        const int k = Tokens.TokenClassKind(ALex.Text);
        if (k >= 0)
            return asTerminal(k);
        const int s = SetIndexFor(ALex.Text);
        if (s >= 0)
            return asSet(s);
        Fail(QStringLiteral("unknown rule '%1'").arg(ALex.Text));
    }
    case TLexType::Word: {
        const int k = Tokens.KeywordKind(ALex.Text);
        if (k >= 0)
            return asTerminal(k);
        const int r = AAllowRule ? G.RuleIndex(ALex.Text) : -1;
        if (r >= 0)
            return asRule(r);
        const int c = Tokens.TokenClassKind(ALex.Text);
        if (c >= 0)
            return asTerminal(c);
        const int s = SetIndexFor(ALex.Text);
        if (s >= 0)
            return asSet(s);
        Fail(QStringLiteral("unknown token or rule '%1'").arg(ALex.Text));
    }
    default:
        Fail(QStringLiteral("a token was expected"));
    }
}

void TvxGrammarLoader::ParseExitGuard(TvxGrammarNode &ANode)
{
    // Several exit marks may follow one construct, and they add up: ~?a ~<X Y> ~<Z> gives one exit
    // guard and a single exit set with the kinds of X, Y and Z.
    while (Peek().Type == TLexType::Tilde) {
        Next();
        if (Peek().Type == TLexType::Pred) {
            ANode.ExitGuards.push_back(PredicateIndex(Next().Text));
        } else if (Peek().Type == TLexType::Lt) {
            Next();
            // Set before the list is read, so an empty list in < > still counts as an exit set,
            // unlike having no mark at all.
            ANode.HasExitSet = true;
            while (Peek().Type != TLexType::Gt) {
                if (Peek().Type == TLexType::End)
                    Fail(QStringLiteral("unterminated exit set"));
                const TvxGrammarNode t = ResolveTerminal(Next(), false);
                if (t.Type == TvxGrammarNodeType::Terminal)
                    ANode.ExitSet.Add(t.Kind);
                else
                    ANode.ExitSet.Unite(G.fSets[t.Index]);
            }
            Next();
        } else {
            Fail(QStringLiteral("\"~\" must be followed by a predicate or a token list in < >"));
        }
    }
}

TvxGrammarNode TvxGrammarLoader::ParseSequence(TLexType AClose)
{
    TvxGrammarNode seq;
    seq.Type = TvxGrammarNodeType::Sequence;
    seq.Line = CurrentLine;
    // True until the first item that is not a predicate. Predicates up to there become the
    // sequence's guards, later ones become children at their own place: for ?a X ?b Y, a is a
    // guard and the children are X, b, Y.
    bool leading = true;
    if (Peek().Type == TLexType::Label)
        Next(); // names the alternative for the builders; the engine needs no name
    for (;;) {
        const TLex &lex = Peek();
        // The closing mark is left for the caller. As the awaited one is caught here, the bracket
        // cases below are reached only by one that does not fit. An alternative may be empty; it
        // then has no children and matches nothing.
        if (lex.Type == TLexType::Bar || lex.Type == AClose)
            return seq;
        switch (lex.Type) {
        case TLexType::End:
        case TLexType::RParen:
        case TLexType::RBracket:
        case TLexType::RBrace:
            Fail(QStringLiteral("unbalanced brackets"));
        case TLexType::Tilde:
        case TLexType::Lt:
        case TLexType::Gt:
            Fail(QStringLiteral("misplaced \"%1\"").arg(lex.Type == TLexType::Tilde ? QStringLiteral("~")
                                                         : lex.Type == TLexType::Lt ? QStringLiteral("<")
                                                                                     : QStringLiteral(">")));
        case TLexType::Label:
            Fail(QStringLiteral("label '%1:' is not at the start of an alternative").arg(lex.Text));
        case TLexType::Eps:
            // Adds no child, so ε alone gives an empty sequence, but it does end the run of
            // leading predicates.
            Next();
            break;
        case TLexType::Pred: {
            const int p = PredicateIndex(Next().Text);
            if (leading) {
                seq.Guards.push_back(p);
            } else {
                TvxGrammarNode pn;
                pn.Type = TvxGrammarNodeType::Predicate;
                pn.Index = p;
                pn.Line = CurrentLine;
                seq.Children.push_back(std::move(pn));
            }
            // Goes round the assignment after the switch, so that several leading predicates in a
            // row all become guards.
            continue;
        }
        case TLexType::LParen: {
            Next();
            TvxGrammarNode group = ParseAlternatives(TLexType::RParen);
            Next();
            // A group without alternatives is dissolved into this sequence. Its guards then have
            // to be checked where the group stood, so they become Predicate children ahead of its
            // items: X ( ?p Y ) Z ends as X, p, Y, Z.
            if (group.Type == TvxGrammarNodeType::Sequence) {
                // One alternative: only grouping.
                for (int p : group.Guards) {
                    TvxGrammarNode pn;
                    pn.Type = TvxGrammarNodeType::Predicate;
                    pn.Index = p;
                    seq.Children.push_back(std::move(pn));
                }
                for (auto &c : group.Children)
                    seq.Children.push_back(std::move(c));
            } else {
                seq.Children.push_back(std::move(group));
            }
            break;
        }
        case TLexType::LBracket:
        case TLexType::LBrace: {
            const bool option = lex.Type == TLexType::LBracket;
            Next();
            TvxGrammarNode body = ParseAlternatives(option ? TLexType::RBracket : TLexType::RBrace);
            Next();
            TvxGrammarNode node;
            node.Type = option ? TvxGrammarNodeType::Option : TvxGrammarNodeType::Repeat;
            node.Line = CurrentLine;
            node.Children.push_back(std::move(body));
            // Exit marks stand behind the closing bracket, so they are read once it is consumed,
            // and they belong to the Option or Repeat node rather than to its body.
            ParseExitGuard(node);
            seq.Children.push_back(std::move(node));
            break;
        }
        default:
            seq.Children.push_back(ResolveTerminal(Next(), true));
            break;
        }
        leading = false;
    }
}

TvxGrammarNode TvxGrammarLoader::ParseAlternatives(TLexType AClose)
{
    std::vector<TvxGrammarNode> alts;
    alts.push_back(ParseSequence(AClose));
    while (Peek().Type == TLexType::Bar) {
        Next();
        alts.push_back(ParseSequence(AClose));
    }
    if (Peek().Type != AClose)
        Fail(QStringLiteral("unbalanced brackets"));
    // A single alternative comes back as a plain Sequence without a Choice around it;
    // ParseSequence tells mere grouping from a real choice by this type.
    if (alts.size() == 1)
        return std::move(alts.front());
    TvxGrammarNode choice;
    choice.Type = TvxGrammarNodeType::Choice;
    choice.Line = CurrentLine;
    choice.Children = std::move(alts);
    return choice;
}

void TvxGrammarLoader::ParseSetLine(const QString &AText)
{
    // name = terminals...
    const int eq = static_cast<int>(AText.indexOf(u'='));
    if (eq < 0)
        Fail(QStringLiteral("\"=\" expected after the set name"));
    QString name = AText.left(eq).trimmed();
    if (name.startsWith(u'`') && name.endsWith(u'`') && name.size() > 1)
        name = name.mid(1, name.size() - 2);
    CurrentRule = name;
    if (name.isEmpty())
        Fail(QStringLiteral("set without a name"));
    // A token table set counts as defined once an earlier line has used it, so a @set line that is
    // to take over its name must stand before that use.
    if (G.fSetIndex.count(name))
        Fail(QStringLiteral("set defined twice"));
    // The set gets its index only after its terminals are read, so it can build on the token table
    // and on sets from earlier lines, but not on later ones.
    Lex(AText.mid(eq + 1));
    TvxKindSet set(G.fKindCount);
    while (Peek().Type != TLexType::End) {
        const TvxGrammarNode t = ResolveTerminal(Next(), false);
        if (t.Type == TvxGrammarNodeType::Terminal)
            set.Add(t.Kind);
        else
            set.Unite(G.fSets[t.Index]);
    }
    G.fSetIndex.emplace(name, static_cast<int>(G.fSets.size()));
    G.fSets.push_back(set);
}

void TvxGrammarLoader::Load(const QString &AText)
{
    // Sets made while loading are sized by this count, so it must be known before the first @set
    // line is parsed.
    G.fKindCount = Tokens.KindCount();
    // Join continuation lines.
    std::vector<TLine> lines;
    const QStringList raw = AText.split(u'\n');
    for (int i = 0; i < raw.size(); ++i) {
        QString line = raw[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u'#'))
            continue;
        // Blank and # lines were dropped above, so they may stand between the lines of one rule.
        // The indent is looked for in the raw line, since trimmed no longer shows it. An indented
        // line with nothing before it starts an entry of its own.
        if (!lines.empty() && line.at(0).isSpace()) {
            lines.back().Text += QLatin1Char(' ') + trimmed;
            continue;
        }
        lines.push_back(TLine{i + 1, trimmed});
    }
    // Rule names first, so that bodies can name later rules.
    struct TPending
    {
        int Line;
        QString Name;
        QString Body;
    };
    // pending[r] belongs to fRules[r]: both grow by one for a rule line, and a @set line adds to
    // neither.
    std::vector<TPending> pending;
    for (const TLine &l : lines) {
        CurrentLine = l.Line;
        CurrentRule.clear();
        QString text = l.Text;
        if (text.startsWith(QLatin1String("- ")))
            text = text.mid(2).trimmed();
        if (text.startsWith(QLatin1String("@set ")) || text.startsWith(QLatin1String("@set\t"))) {
            ParseSetLine(text.mid(5));
            continue;
        }
        // The search skips = inside backticks and stops at the first one outside, so an = in the
        // body, as in the symbol "=", stays part of the body.
        int eq = -1;
        bool quoted = false;
        for (int i = 0; i < text.size(); ++i) {
            if (text[i] == u'`')
                quoted = !quoted;
            else if (text[i] == u'=' && !quoted) {
                eq = i;
                break;
            }
        }
        if (eq < 0)
            Fail(QStringLiteral("\"=\" expected after the rule name"));
        QString name = text.left(eq).trimmed();
        // The text before the = may end in up to two colons, chopped one at a time, so =, := and
        // ::= are all taken.
        if (name.endsWith(u':'))
            name.chop(1); // "name ::= body"
        if (name.endsWith(u':'))
            name.chop(1);
        name = name.trimmed();
        if (name.size() > 1 && name.startsWith(u'`') && name.endsWith(u'`'))
            name = name.mid(1, name.size() - 2);
        CurrentRule = name;
        if (name.isEmpty())
            Fail(QStringLiteral("rule without a name"));
        for (QChar c : name)
            if (!IsWordChar(c))
                Fail(QStringLiteral("invalid rule name"));
        if (G.fRuleIndex.count(name))
            Fail(QStringLiteral("rule defined twice"));
        // The rule's index is its position in fRules, and Rule nodes store that index, so the
        // order must not change after this. The body stays empty until the second pass.
        G.fRuleIndex.emplace(name, static_cast<int>(G.fRules.size()));
        TvxGrammarRule rule;
        rule.Name = name;
        rule.Line = l.Line;
        G.fRules.push_back(std::move(rule));
        pending.push_back(TPending{l.Line, name, text.mid(eq + 1)});
    }
    if (G.fRules.empty()) {
        CurrentRule.clear();
        Fail(QStringLiteral("no rules"));
    }
    // The first pass also handled the @set lines, so a body may use a set that is defined below
    // it.
    for (size_t r = 0; r < pending.size(); ++r) {
        CurrentLine = pending[r].Line;
        CurrentRule = pending[r].Name;
        Lex(pending[r].Body);
        TvxGrammarNode body = ParseAlternatives(TLexType::End);
        // A body that is one group of alternatives is the rule's own choice.
        if (body.Type == NT::Sequence && body.Guards.empty() && body.Children.size() == 1 &&
            body.Children[0].Type == NT::Choice) {
            // Moved out through a local because the node is part of body: assigning it directly
            // would replace the children while their element is still being read.
            TvxGrammarNode inner = std::move(body.Children[0]);
            body = std::move(inner);
        }
        G.fRules[r].Body = std::move(body);
    }
}

// --- TvxGrammar -----------------------------------------------------------------

namespace {

// FIRST and nullability of a node from the rules' current values.
bool ComputeFirst(TvxGrammarNode &ANode, const std::vector<TvxGrammarRule> &ARules,
                  const std::vector<TvxKindSet> &ASets)
{
    // One pass over the tree, taking called rules as they stand now; Compute runs it again when a
    // called rule has changed. Kinds once entered stay, so repeated passes only add.
    bool changed = false;
    auto setNullable = [&](bool AValue) {
        if (ANode.Nullable != AValue) {
            ANode.Nullable = AValue;
            changed = true;
        }
    };
    switch (ANode.Type) {
    case NT::Terminal:
        if (!ANode.First.Contains(ANode.Kind)) {
            ANode.First.Add(ANode.Kind);
            changed = true;
        }
        setNullable(false);
        break;
    case NT::TokenSet:
        changed |= ANode.First.Unite(ASets[ANode.Index]);
        setNullable(false);
        break;
    case NT::Rule:
        changed |= ANode.First.Unite(ARules[ANode.Index].First);
        setNullable(ARules[ANode.Index].Nullable);
        break;
    case NT::Predicate:
        // A predicate takes no token: it adds no kinds, and the sequence around it looks past it
        // to the next item.
        setNullable(true);
        break;
    case NT::Sequence: {
        // Every child is visited so that it gets its own FIRST, but only those up to the first one
        // that must take a token count for the sequence. [ A ] B C begins with A or B and is not
        // nullable.
        bool nullable = true;
        for (auto &c : ANode.Children) {
            changed |= ComputeFirst(c, ARules, ASets);
            if (nullable)
                changed |= ANode.First.Unite(c.First);
            nullable = nullable && c.Nullable;
        }
        setNullable(nullable);
        break;
    }
    case NT::Choice: {
        bool nullable = false;
        for (auto &c : ANode.Children) {
            changed |= ComputeFirst(c, ARules, ASets);
            changed |= ANode.First.Unite(c.First);
            nullable = nullable || c.Nullable;
        }
        setNullable(nullable);
        break;
    }
    case NT::Option:
    case NT::Repeat:
        changed |= ComputeFirst(ANode.Children[0], ARules, ASets);
        changed |= ANode.First.Unite(ANode.Children[0].First);
        // The construct can be left out whatever its body is like.
        setNullable(true);
        break;
    }
    return changed;
}

// Sets a pass over the nodes works on, one a nesting level, kept from node
// to node so that their words are allocated once (a deque keeps the sets in
// place while deeper levels are added).
struct TScratchSets
{
    std::deque<TvxKindSet> Levels;
    int KindCount = 0;
    TvxKindSet &At(size_t ALevel)
    {
        while (Levels.size() <= ALevel)
            Levels.emplace_back(KindCount);
        return Levels[ALevel];
    }
};

// Pushes AFollow into the node; answers whether a rule's FOLLOW grew, and
// adds each rule whose FOLLOW grew to AGrown.
bool PropagateFollow(TvxGrammarNode &ANode, const TvxKindSet &AFollow, std::vector<TvxGrammarRule> &ARules,
                     std::vector<int> &AGrown, TScratchSets &AScratch, size_t ALevel)
{
    bool changed = false;
    switch (ANode.Type) {
    case NT::Terminal:
    case NT::TokenSet:
    case NT::Predicate:
        break;
    case NT::Rule:
        ANode.Follow.Unite(AFollow); // what may follow this call (the look-ahead automata read it)
        if (ARules[ANode.Index].Follow.Unite(AFollow)) {
            AGrown.push_back(ANode.Index);
            changed = true;
        }
        break;
    case NT::Sequence: {
        ANode.Follow.Unite(AFollow);
        // The sequence goes from right to left. cur must outlast the recursion into a child, which
        // works on the next level's set and leaves this one alone.
        TvxKindSet &cur = AScratch.At(ALevel);
        cur = AFollow;
        for (size_t i = ANode.Children.size(); i-- > 0;) {
            TvxGrammarNode &c = ANode.Children[i];
            changed |= PropagateFollow(c, cur, ARules, AGrown, AScratch, ALevel + 1);
            // cur becomes what may stand right after the child to the left. With A [ B ] C
            // followed by x, C gets x, [ B ] gets the kinds C begins with, and A gets those of B
            // and C.
            if (c.Nullable) {
                cur.Unite(c.First);
            } else {
                cur = c.First;
            }
        }
        break;
    }
    case NT::Choice:
        ANode.Follow.Unite(AFollow);
        for (auto &c : ANode.Children)
            changed |= PropagateFollow(c, AFollow, ARules, AGrown, AScratch, ALevel + 1);
        break;
    case NT::Option:
        ANode.Follow.Unite(AFollow);
        changed |= PropagateFollow(ANode.Children[0], AFollow, ARules, AGrown, AScratch, ALevel + 1);
        break;
    case NT::Repeat: {
        ANode.Follow.Unite(AFollow);
        // After one round of the body another may start, so the body's own FIRST joins what
        // follows it. The node's Follow, stored above, stays without it: that is what may come
        // once the repetition is over.
        TvxKindSet &inner = AScratch.At(ALevel);
        inner = AFollow;
        inner.Unite(ANode.Children[0].First);
        changed |= PropagateFollow(ANode.Children[0], inner, ARules, AGrown, AScratch, ALevel + 1);
        break;
    }
    }
    return changed;
}

// A part's look-ahead without the kinds its guards drop: a guard that reads
// only the kind of the next token (ExcludeKinds, FilterKinds) leaves no way
// before the others, so a way that enters the part before one of them dies
// as surely as one the look-ahead keeps out, and a choice whose other
// alternatives are guarded so is told at the first token. Such a guard is
// then left out of the part's guards: every place that runs a part's guards
// holds its ways to the part's look-ahead too.
void DropGuardedKinds(TvxGrammarNode &APart, const std::vector<TvxGrammarPredicate> &APredicates)
{
    std::vector<int> others;
    for (const int g : APart.Guards) {
        const TvxGrammarPredicate &p = APredicates[static_cast<size_t>(g)];
        const TExcludeKinds *exclude = p.target<TExcludeKinds>();
        const TFilterKinds *filter = p.target<TFilterKinds>();
        if (!exclude && !filter) {
            others.push_back(g);
            continue;
        }
        const std::vector<int> &listed = exclude ? exclude->Kinds : filter->Kinds;
        // Guards apply in turn, each to what the one before left. A look-ahead of 3, 5, 7 becomes
        // 5 under FilterKinds with 5 and 9, and 3, 7 under ExcludeKinds with the same list.
        TvxKindSet kept;
        for (const int k : APart.Lookahead.Kinds())
            if ((std::find(listed.begin(), listed.end(), k) != listed.end()) == bool(filter))
                kept.Add(k);
        APart.Lookahead = std::move(kept);
    }
    APart.Guards.swap(others);
}

void ComputeLookahead(TvxGrammarNode &ANode, const std::vector<TvxGrammarPredicate> &APredicates)
{
    // Needs the final FIRST, nullability and FOLLOW, so it runs after both work lists in Compute.
    // Only alternatives and the bodies of options and repetitions are handled as parts; a rule
    // body that is itself a sequence keeps its guards as written.
    auto lookahead = [&APredicates](TvxGrammarNode &APart, const TvxKindSet &AFollow) {
        APart.Lookahead = APart.First;
        // A part that can match nothing may also be entered on a token that follows the whole
        // construct.
        if (APart.Nullable)
            APart.Lookahead.Unite(AFollow);
        if (!APart.Guards.empty())
            DropGuardedKinds(APart, APredicates);
    };
    switch (ANode.Type) {
    case NT::Choice: {
        // The table reaches the highest kind any alternative may begin with.
        size_t kinds = 0;
        for (auto &c : ANode.Children) {
            lookahead(c, ANode.Follow);
            const std::vector<uint64_t> &bits = c.Lookahead.Bits();
            size_t words = bits.size();
            // Empty words at the end are cut to keep the table short: a highest kind of 70 gives 2
            // words and 128 entries. A kind past the table's end begins no alternative, so a
            // reader must check the size first.
            while (words > 0 && bits[words - 1] == 0)
                --words;
            kinds = std::max(kinds, words * 64);
        }
        // An entry is -1 when no alternative takes the kind, the alternative's number when exactly
        // one does, and -2 when several do. With 3, 5 for alternative 0 and 5, 9 for alternative
        // 1, entry 3 is 0, entry 9 is 1 and entry 5 is -2; a third alternative on 5 leaves it at
        // -2.
        ANode.Predict.assign(kinds, -1);
        for (size_t i = 0; i < ANode.Children.size(); ++i) {
            const std::vector<uint64_t> &bits = ANode.Children[i].Lookahead.Bits();
            for (size_t w = 0; w < bits.size(); ++w)
                for (uint64_t v = bits[w]; v; v &= v - 1) {
                    // The loop clears the lowest set bit on each round, so it runs once for each
                    // kind in the word; bit 5 of word 1 leads to entry 69.
                    int16_t &p = ANode.Predict[w * 64 + static_cast<size_t>(std::countr_zero(v))];
                    p = p == -1 ? static_cast<int16_t>(i) : int16_t(-2);
                }
        }
        break;
    }
    case NT::Option:
    case NT::Repeat:
        lookahead(ANode.Children[0], ANode.Follow);
        break;
    default:
        break;
    }
    for (auto &c : ANode.Children)
        ComputeLookahead(c, APredicates);
}

// Rules that the node can call before it consumes a token.
void LeftCalls(const TvxGrammarNode &ANode, std::set<int> &ACalls)
{
    switch (ANode.Type) {
    case NT::Rule:
        ACalls.insert(ANode.Index);
        break;
    case NT::Sequence:
        // The first child that must take a token still counts, but nothing behind it can be
        // reached without that token. This reads Nullable, so Compute must have run.
        for (const auto &c : ANode.Children) {
            LeftCalls(c, ACalls);
            if (!c.Nullable)
                break;
        }
        break;
    case NT::Choice:
    case NT::Option:
    case NT::Repeat:
        for (const auto &c : ANode.Children)
            LeftCalls(c, ACalls);
        break;
    default:
        break;
    }
}

const TvxGrammarNode *FindNullableRepeat(const TvxGrammarNode &ANode)
{
    // A round that matches nothing takes no token, so such a repetition could go on for ever. The
    // search is depth first and gives the first one found.
    if (ANode.Type == NT::Repeat && ANode.Children[0].Nullable)
        return &ANode;
    for (const auto &c : ANode.Children)
        if (const TvxGrammarNode *r = FindNullableRepeat(c))
            return r;
    return nullptr;
}

} // namespace

TvxGrammar::TvxGrammar(const QString &AText, const TvxTokenTable &ATokens, const TvxPredicateTable &APredicates)
{
    // Each grammar built from text gets its own number, starting at 1; the counter is atomic, so
    // grammars may be built on several threads at once. Copies keep the number of their source, as
    // they hold the same rules.
    static std::atomic<uint64_t> stamps{0};
    fStamp = ++stamps;
    TvxGrammarLoader loader(*this, ATokens, APredicates);
    loader.Load(AText);
    Compute();
    Validate();
    MakeBriefs();
    // These two read the finished grammar, so they are made last. They are held as shared const
    // objects, and a copied grammar uses the same ones.
    fAfterTable = std::make_shared<const TvxAfterTable>(*this);
    fLookaheadShape = std::make_shared<const TvxLookaheadShape>(*this);
}

TvxGrammar::TvxGrammar(const TvxGrammar &AOther)
    : fRules(AOther.fRules),
      fRuleIndex(AOther.fRuleIndex),
      fSets(AOther.fSets),
      fSetIndex(AOther.fSetIndex),
      fPredicates(AOther.fPredicates),
      fPredicateNames(AOther.fPredicateNames),
      fPredicateAhead(AOther.fPredicateAhead),
      fPredicateSettles(AOther.fPredicateSettles),
      fHasPredicateSettles(AOther.fHasPredicateSettles),
      fKindCount(AOther.fKindCount),
      fNodeCount(AOther.fNodeCount),
      fAutoFollow(AOther.fAutoFollow),
      fStamp(AOther.fStamp),
      fRulesPerBracketLevel(AOther.fRulesPerBracketLevel),
      fAfterTable(AOther.fAfterTable),
      fLookaheadShape(AOther.fLookaheadShape),
      fPacked(AOther.fPacked)
{
    // fNodes holds addresses of nodes inside fRules, so the copy must build its own from its own
    // rules; taking the source's would leave pointers into another grammar. fPacked can be copied
    // as it is, because nodes refer to it by offset.
    MakeBriefs();
}

std::unique_ptr<TvxGrammar> TvxGrammar::FromResource(const QString &AResourceName, const TvxTokenTable &ATokens,
                                                     const TvxPredicateTable &APredicates)
{
    QFile f(AResourceName);
    if (!f.open(QIODevice::ReadOnly))
        throw EvxGrammarError(QStringLiteral("Grammar resource not found: %1").arg(AResourceName));
    // The notation includes ε, which is outside ASCII, so the text has to be decoded as UTF-8.
    const QString text = QString::fromUtf8(f.readAll());
    return std::make_unique<TvxGrammar>(text, ATokens, APredicates);
}

int TvxGrammar::RuleIndex(const QString &AName) const
{
    auto it = fRuleIndex.find(AName);
    return it == fRuleIndex.end() ? -1 : it->second;
}

void TvxGrammar::Compute()
{
    // FIRST and nullability to a fixed point, by a work list of rules: a
    // rule is computed again only when a rule it calls changed.
    const int count = RuleCount();
    std::vector<std::vector<int>> callers(count);
    std::vector<std::vector<int>> callees(count);
    {
        std::function<void(const TvxGrammarNode &, int)> note = [&](const TvxGrammarNode &ANode, int ARule) {
            if (ANode.Type == NT::Rule) {
                // Comparing with the last entry is enough to keep duplicates out: one rule is
                // walked to its end before the next begins, so all its entries in a caller list
                // come in one run.
                std::vector<int> &c = callers[ANode.Index];
                if (c.empty() || c.back() != ARule) {
                    c.push_back(ARule);
                    callees[ARule].push_back(ANode.Index);
                }
            }
            for (const auto &child : ANode.Children)
                note(child, ARule);
        };
        for (int r = 0; r < count; ++r)
            note(fRules[r].Body, r);
    }
    // The rules with each one after the rules it calls (but for recursion),
    // from the first rule and then from every rule not yet reached. The fixed
    // points do not depend on the order; this one computes most rules once:
    // FIRST from the called rules up, FOLLOW from the callers down.
    std::vector<int> calleesFirst;
    calleesFirst.reserve(count);
    {
        std::vector<char> seen(count, 0);
        std::vector<std::pair<int, size_t>> stack;
        for (int root = 0; root < count; ++root) {
            if (seen[root])
                continue;
            seen[root] = 1;
            stack.emplace_back(root, 0);
            while (!stack.empty()) {
                // These references point into the stack's top element and may dangle after
                // emplace_back, so the branch that pushes goes straight on to the next round
                // without using them again.
                auto &[rule, next] = stack.back();
                if (next < callees[rule].size()) {
                    const int callee = callees[rule][next++];
                    if (!seen[callee]) {
                        seen[callee] = 1;
                        stack.emplace_back(callee, 0);
                    }
                    continue;
                }
                // A rule is written out once all its callees have been seen. If rule 0 calls 1 and
                // 2, and rule 1 calls 2, the order is 2, 1, 0.
                calleesFirst.push_back(rule);
                stack.pop_back();
            }
        }
    }
    // Work is taken from the back, so the list is reversed here to bring called rules up first.
    // FOLLOW below uses calleesFirst unreversed and thus starts with the callers.
    std::vector<int> work(calleesFirst.rbegin(), calleesFirst.rend());
    std::vector<char> queued(count, 1);
    while (!work.empty()) {
        const int i = work.back();
        work.pop_back();
        // Cleared before the rule is computed, so that a rule which calls itself can be queued
        // again by its own change.
        queued[i] = 0;
        TvxGrammarRule &r = fRules[i];
        // The answer is not needed: callers read only the rule's First and Nullable, and whether
        // those changed is tested next.
        ComputeFirst(r.Body, fRules, fSets);
        bool changed = r.First.Unite(r.Body.First);
        if (r.Nullable != r.Body.Nullable) {
            r.Nullable = r.Body.Nullable;
            changed = true;
        }
        if (changed)
            for (int c : callers[i])
                if (!queued[c]) {
                    queued[c] = 1;
                    work.push_back(c);
                }
    }
    // FOLLOW: any rule may be an entry, so the end of text may follow each.
    // A rule's body passes its FOLLOW on again only when it grew.
    for (auto &r : fRules)
        r.Follow.Add(vxTokenEof);
    std::vector<int> grown;
    TScratchSets scratch;
    scratch.KindCount = fKindCount;
    // Every rule starts in the queue, so each body is walked at least once and its nodes get their
    // Follow even where no rule's FOLLOW grows.
    queued.assign(count, 1);
    work = calleesFirst;
    while (!work.empty()) {
        const int i = work.back();
        work.pop_back();
        queued[i] = 0;
        // Level 0 holds a copy of the rule's FOLLOW, because a body that calls its own rule can
        // make that set grow during the walk. The nodes then start at level 1. If the set did
        // grow, the rule is queued again.
        TvxKindSet &follow = scratch.At(0);
        follow = fRules[i].Follow;
        grown.clear();
        PropagateFollow(fRules[i].Body, follow, fRules, grown, scratch, 1);
        for (int g : grown)
            if (!queued[g]) {
                queued[g] = 1;
                work.push_back(g);
            }
    }
    // Waits for every rule to settle, since look-ahead sets are narrowed by guards and could not
    // simply be added to later. It also takes guards away from nodes, so it must come before
    // MakeBriefs reads them.
    for (auto &r : fRules)
        ComputeLookahead(r.Body, fPredicates);
    fNodeCount = 0;
    // Ids run without gaps through all rules, a node before its children, so fNodes can be a plain
    // vector of fNodeCount entries.
    std::function<void(TvxGrammarNode &)> number = [&](TvxGrammarNode &ANode) {
        ANode.Id = fNodeCount++;
        for (auto &c : ANode.Children)
            number(c);
    };
    for (auto &r : fRules)
        number(r.Body);
    fPacked.clear();
    for (auto &r : fRules)
        Pack(r.Body);
}

void TvxGrammar::Pack(TvxGrammarNode &ANode)
{
    // Appends the set's words to fPacked without the empty ones at the end: kinds 3 and 70 take 2
    // words, an empty set takes none. The place is kept as an offset because the vector may move
    // while it grows.
    auto pack = [this](const TvxKindSet &ASet, int32_t &AAt, uint16_t &AWords) {
        const std::vector<uint64_t> &bits = ASet.Bits();
        size_t words = bits.size();
        while (words > 0 && bits[words - 1] == 0)
            --words;
        if (words > UINT16_MAX)
            throw EvxGrammarError(QStringLiteral("Grammar error: too many token kinds"));
        AAt = static_cast<int32_t>(fPacked.size());
        AWords = static_cast<uint16_t>(words);
        fPacked.insert(fPacked.end(), bits.begin(), bits.begin() + static_cast<std::ptrdiff_t>(words));
    };
    // Only options and repetitions need these two sets; a choice is told by its Predict table
    // instead.
    if (ANode.Type == NT::Option || ANode.Type == NT::Repeat) {
        pack(ANode.Children[0].Lookahead, ANode.BodyAt, ANode.BodyWords);
        pack(ANode.Follow, ANode.FollowAt, ANode.FollowWords);
    }
    for (auto &c : ANode.Children)
        Pack(c);
}

void TvxGrammar::MakeBriefs()
{
    // The first entries are the rule bodies, so the brief at index r is the root of rule r and a
    // rule index leads there directly.
    fBriefs.assign(fRules.size(), TvxGrammarBrief());
    fNodes.assign(static_cast<size_t>(fNodeCount), nullptr);
    fPredicts.clear();
    // Each node's children get a block at the end, then each child its own
    // in turn: a sequence's items lie together and near what they hold.
    std::function<void(const TvxGrammarNode &, size_t)> place = [&](const TvxGrammarNode &ANode, size_t AAt) {
        if (ANode.Children.size() > UINT16_MAX)
            throw EvxGrammarError(QStringLiteral("Grammar error: too many parts in a construct"));
        fNodes[static_cast<size_t>(ANode.Id)] = &ANode;
        // The children's block is reserved before any child is placed. With 10 rules, a first rule
        // of 3 children gets them at 10 to 12, and what the first of those holds starts at 13.
        const size_t first = fBriefs.size();
        fBriefs.resize(first + ANode.Children.size());
        // Taken after the resize, which may move the entries, and not used once the recursion
        // below begins, as that resizes again.
        TvxGrammarBrief &b = fBriefs[AAt];
        b.Type = ANode.Type;
        // A token kind for a terminal; for a rule, token set or predicate the index into the
        // grammar's list of that sort.
        b.Value = ANode.Type == NT::Terminal ? ANode.Kind : ANode.Index;
        b.Id = ANode.Id;
        b.First = static_cast<int32_t>(first);
        b.Count = static_cast<uint16_t>(ANode.Children.size());
        b.BodyAt = ANode.BodyAt;
        b.FollowAt = ANode.FollowAt;
        b.BodyWords = ANode.BodyWords;
        b.FollowWords = ANode.FollowWords;
        if (ANode.Type == NT::Choice) {
            // Predict tables reach a multiple of 64 kinds (Compute).
            const size_t words = (ANode.Predict.size() + 63) / 64;
            if (words > UINT16_MAX)
                throw EvxGrammarError(QStringLiteral("Grammar error: too many token kinds"));
            // For a choice these two fields mean something else than for an option or repetition:
            // an offset into fPredicts and the table's length in units of 64 entries, not a place
            // in fPacked.
            b.BodyAt = static_cast<int32_t>(fPredicts.size());
            b.BodyWords = static_cast<uint16_t>(words);
            fPredicts.insert(fPredicts.end(), ANode.Predict.begin(), ANode.Predict.end());
            fPredicts.resize(static_cast<size_t>(b.BodyAt) + words * 64, int16_t(-1));
        }
        // The flags show without a look at the full node whether it has guards or exit conditions.
        // Guards that ComputeLookahead folded into the look-ahead no longer count here.
        b.Flags = static_cast<uint8_t>((ANode.Guards.empty() ? 0 : TvxGrammarBrief::HasGuards) |
                                       (ANode.ExitGuards.empty() ? 0 : TvxGrammarBrief::HasExitGuards) |
                                       (ANode.HasExitSet ? TvxGrammarBrief::HasExitSetFlag : 0));
        for (size_t i = 0; i < ANode.Children.size(); ++i)
            place(ANode.Children[i], first + i);
    };
    for (size_t i = 0; i < fRules.size(); ++i)
        place(fRules[i].Body, i);
}

void TvxGrammar::Validate()
{
    for (const auto &r : fRules)
        if (FindNullableRepeat(r.Body))
            throw EvxGrammarError(
                QStringLiteral("Grammar error in rule '%1': a repetition whose body can match nothing").arg(r.Name));
    // Left recursion: a rule reachable from itself without consuming a token.
    const int n = RuleCount();
    // Holds for each rule the rules it can call before taking a token. A cycle among these would
    // let a parse go round without moving ahead in the text, while recursion after a token is
    // allowed.
    std::vector<std::set<int>> calls(n);
    for (int i = 0; i < n; ++i)
        LeftCalls(fRules[i].Body, calls[i]);
    std::vector<int> state(n, 0); // 0 new, 1 on stack, 2 done
    std::function<void(int)> visit = [&](int r) {
        state[r] = 1;
        for (int c : calls[r]) {
            // Meeting a rule that is still on the stack closes a cycle, and the message names that
            // rule. One already done was searched without finding a cycle, so it is not visited
            // again.
            if (state[c] == 1)
                throw EvxGrammarError(
                    QStringLiteral("Grammar error in rule '%1': left recursion").arg(fRules[c].Name));
            if (state[c] == 0)
                visit(c);
        }
        state[r] = 2;
    };
    for (int i = 0; i < n; ++i)
        if (state[i] == 0)
            visit(i);
}
