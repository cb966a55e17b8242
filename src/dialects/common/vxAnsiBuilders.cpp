#include "dialects/common/vxAnsiBuilders.h"

#include <QStringList>

#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

#include "core/vxSQLContext.h"
#include "dialects/common/vxAnsiBuildersExpressions.h"
#include "platform/Exception.h"

namespace AnsiBuilders {

bool IsAggregateName(TvxBaseSQLContext *AContext, TSQLQualifiedName *AName)
{
    if (AContext && AContext->SyntaxProvider())
        return AContext->IsNameOfPrefixedAggregate(AName) || AContext->IsNameOfAggregate(AName) ||
               AContext->IsNameOfCustomAggregate(AName);
    static const QStringList names{QStringLiteral("Avg"), QStringLiteral("Count"), QStringLiteral("Max"),
                                   QStringLiteral("Min"), QStringLiteral("Sum")};
    return AName->Count() == 1 && AName->Items(0) && names.contains(AName->Items(0)->Token(), Qt::CaseInsensitive);
}

bool NormalizeIfAggregateName(TvxBaseSQLContext *AContext, TSQLQualifiedName *AName)
{
    if (AContext && AContext->SyntaxProvider())
        return AContext->NormalizeIfAggregate(AName, TvxBaseSQLContext::alPrefixed | TvxBaseSQLContext::alOneParam);
    return IsAggregateName(AContext, AName);
}

QString Unquote(QStringView AText)
{
    if (AText.size() < 2)
        return AText.toString();
    const QChar close = AText.back();
    const QStringView inner = AText.sliced(1, AText.size() - 2);
    // Most quoted names hold no closing character: one copy of the inner text.
    if (!inner.contains(close))
        return inner.toString();
    // Each doubled closing character, read from the left, becomes one.
    QString result;
    result.reserve(inner.size());
    for (qsizetype i = 0; i < inner.size(); ++i) {
        result.append(inner[i]);
        if (inner[i] == close && i + 1 < inner.size() && inner[i + 1] == close)
            ++i;
    }
    return result;
}

namespace {

// Names, numbers and short strings repeat within a statement and from one
// statement to the next. A small cache per thread keeps the last text made
// for each of some hundreds of token texts and hands out shared copies of it,
// so a repeated name costs a lookup instead of a new string (and later its
// release). Texts longer than kMaxText are made afresh each time. With
// KMadeIsKey the text made is the token's text itself and is compared as the
// key; otherwise the key is kept beside it. KEntries is a power of two.
template <bool KMadeIsKey, size_t KEntries>
class TTokenTextCache
{
public:
    // The text made by AMake from AToken's text, shared with the last token
    // of the same text that went through this cache; the reference holds
    // until the next call in this thread.
    template <class TMake>
    const QString &Get(const TvxToken *AToken, TMake AMake)
    {
        const QStringView key = AToken->view();
        const qsizetype size = key.size();
        if (size == 0 || size > kMaxText) {
            fUncached = AMake(AToken);
            return fUncached;
        }
        TEntry &entry = fEntries[Hash(key) & (KEntries - 1)];
        const QString *known = &entry.Text;
        if constexpr (!KMadeIsKey)
            known = &entry.Key;
        if (known->size() != size ||
            !SameUnits(reinterpret_cast<const char16_t *>(known->constData()), key.utf16(), size_t(size))) {
            entry.Text = AMake(AToken);
            if constexpr (!KMadeIsKey)
                entry.Key = key.toString();
        }
        return entry.Text;
    }

private:
    static constexpr qsizetype kMaxText = 40;
    struct TNoKey
    {
    };
    struct TEntry
    {
        QString Text;
        // The token's text (none with KMadeIsKey: an entry is half the size,
        // and a new thread's cache takes half the pages).
        [[no_unique_address]] std::conditional_t<KMadeIsKey, TNoKey, QString> Key;
    };

    // Whether the ASize (at least 1) characters at A and B are the same:
    // four at a time, the last four overlapping those before (fewer read
    // one by one). Inline: most texts are a few characters, and most
    // lookups find their text.
    static bool SameUnits(const char16_t *A, const char16_t *B, size_t ASize)
    {
        if (ASize < 4) {
            for (size_t i = 0; i < ASize; ++i)
                if (A[i] != B[i])
                    return false;
            return true;
        }
        uint64_t a, b;
        for (size_t i = 0; i + 4 < ASize; i += 4) {
            std::memcpy(&a, A + i, sizeof a);
            std::memcpy(&b, B + i, sizeof b);
            if (a != b)
                return false;
        }
        std::memcpy(&a, A + ASize - 4, sizeof a);
        std::memcpy(&b, B + ASize - 4, sizeof b);
        return a == b;
    }

    // The length and the first and last four characters (fewer characters
    // overlap, or are read one by one).
    static uint32_t Hash(QStringView AText)
    {
        const char16_t *chars = AText.utf16();
        const size_t size = size_t(AText.size());
        uint64_t head, tail;
        if (size >= 4) {
            std::memcpy(&head, chars, sizeof head);
            std::memcpy(&tail, chars + size - 4, sizeof tail);
        } else {
            head = chars[0] | uint64_t(chars[size / 2]) << 16;
            tail = chars[size - 1];
        }
        const uint64_t hash = (head * 0x9E3779B97F4A7C15ull) ^ ((tail + size) * 0xC2B2AE3D27D4EB4Full);
        return uint32_t(hash >> 40);
    }

    static_assert((KEntries & (KEntries - 1)) == 0);
    TEntry fEntries[KEntries];
    // The last text made that is not kept (empty or too long a key).
    QString fUncached;
};

} // namespace

const QString &SharedTokenText(const TvxToken *AToken)
{
    // On the heap: a cache of this size in the thread's static storage would
    // crowd what libraries loaded later need there.
    thread_local const std::unique_ptr<TTokenTextCache<true, 1024>> cache(new TTokenTextCache<true, 1024>);
    return cache->Get(AToken, [](const TvxToken *AMade) { return AMade->val(); });
}

const QString &SharedUnquotedText(const TvxToken *AToken)
{
    thread_local const std::unique_ptr<TTokenTextCache<false, 256>> cache(new TTokenTextCache<false, 256>);
    return cache->Get(AToken, [](const TvxToken *AMade) { return Unquote(AMade->view()); });
}

namespace {
constexpr uint32_t CharPair(char16_t AFirst, char16_t ASecond)
{
    return uint32_t(AFirst) << 16 | ASecond;
}
} // namespace

QString OperatorText(const TvxToken *AToken)
{
    // The operators as written, from constant texts: no copy of the token's
    // text for the dozens of operators of a statement.
    const QStringView text = AToken->view();
    if (text.size() == 1) {
        switch (text[0].unicode()) {
        case u'=': return QStringLiteral("=");
        case u'<': return QStringLiteral("<");
        case u'>': return QStringLiteral(">");
        case u'+': return QStringLiteral("+");
        case u'-': return QStringLiteral("-");
        case u'*': return QStringLiteral("*");
        case u'/': return QStringLiteral("/");
        case u'%': return QStringLiteral("%");
        case u'~': return QStringLiteral("~");
        default: break;
        }
    } else if (text.size() == 2) {
        switch (CharPair(text[0].unicode(), text[1].unicode())) {
        case CharPair(u'<', u'>'): return QStringLiteral("<>");
        case CharPair(u'<', u'='): return QStringLiteral("<=");
        case CharPair(u'>', u'='): return QStringLiteral(">=");
        case CharPair(u'!', u'='): return QStringLiteral("!=");
        case CharPair(u'!', u'<'): return QStringLiteral("!<");
        case CharPair(u'!', u'>'): return QStringLiteral("!>");
        case CharPair(u'|', u'|'): return QStringLiteral("||");
        default: break;
        }
    }
    return AToken->val();
}

void AddBracketedNumber(TvxRuleReader &r, TastNodeWithList *AList)
{
    r.Token();
    AList->AddSymbol(QStringLiteral("("), false, kNewLine);
    AList->AddNumber(SharedTokenText(r.Token()), false, kNewLine);
    r.Token();
    AList->AddSymbol(QStringLiteral(")"), false, kNewLine);
}

void AddPrecisionAndScale(TvxRuleReader &r, TastNodeWithList *AList)
{
    r.Token();
    AList->AddSymbol(QStringLiteral("("), false, kNewLine);
    AList->AddNumber(SharedTokenText(r.Token()), false, kNewLine);
    if (r.Taken()) {
        r.Token();
        AList->AddSymbol(QStringLiteral(","), false, kNewLine);
        AList->AddNumber(SharedTokenText(r.Token()), false, kNewLine);
    }
    r.Token();
    AList->AddSymbol(QStringLiteral(")"), false, kNewLine);
}

TvxOwned<TastNode> BuildBinaryChain(TvxGrammarParser &AParser, const TvxConcreteNode &ANode)
{
    TvxRuleReader r(AParser, ANode);
    TvxOwned<TSQLExpressionItem> left = r.Node<TSQLExpressionItem>();
    while (r.Taken()) {
        r.Decision(); // which operator
        TvxOwned<TSQLOperator> op = r.New<TSQLOperator>(OperatorText(r.Token()));
        TvxOwned<TSQLExpressionOperatorBinary> bin = r.New<TSQLExpressionOperatorBinary>();
        bin->LExpression.Set(std::move(left));
        bin->OperatorObj.Set(std::move(op));
        bin->RExpression.Set(r.Node<TSQLExpressionItem>());
        left = std::move(bin);
    }
    return left;
}

void FillTableSource(TvxGrammarParser &AParser, const TvxConcreteNode &ANode, TSQLFromGroup *ATarget)
{
    // Every sub-rule is one source (a joined table, or a source after ","
    // where the grammar lists sources with commas); the commas are not kept.
    for (const TvxConcreteNode::TItem &item : ANode.Items()) {
        if (item.IsToken())
            continue;
        TvxOwned<TastNode> source = AParser.Build(*item.Node);
        VX_ASSERT(source && TvxRuleReader::IsA<TSQLFromSource>(source.get()));
        ATarget->Add(vxOwnedCast<TSQLFromSource>(std::move(source)));
    }
}

TvxOwned<TSQLExpressionNodesList> NewEscape(TvxRuleReader &r, TvxOwned<TastNodeWithList> &AList)
{
    TvxOwned<TSQLExpressionNodesList> node = r.New<TSQLExpressionNodesList>();
    AList = r.New<TastNodeWithList>();
    r.Token();
    AList->AddSymbol(QStringLiteral("{"), false, kNewLine);
    return node;
}

TvxOwned<TastNode> CloseEscape(TvxRuleReader &r, TvxOwned<TSQLExpressionNodesList> ANode,
                               TvxOwned<TastNodeWithList> AList)
{
    r.Token();
    AList->AddSymbol(QStringLiteral("}"), false, kNewLine);
    ANode->Items.Set(std::move(AList));
    return ANode;
}

TvxOwned<TastNode> BuildStartRule(TvxGrammarParser &p, const TvxConcreteNode &n)
{
    TvxRuleReader r(p, n);
    r.Node<TSQLSelectStatement>(); // built and dropped
    return nullptr;
}

TvxOwned<TastNode> BuildNothing(TvxGrammarParser &, const TvxConcreteNode &)
{
    return nullptr;
}

TvxOwned<TastNode> BuildSubExpression(TvxGrammarParser &p, const TvxConcreteNode &n)
{
    TvxRuleReader r(p, n);
    return r.Node<TSQLExpressionItem>();
}

TvxOwned<TastNode> BuildExpressionsList(TvxGrammarParser &p, const TvxConcreteNode &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLExpressionsList> list = r.New<TSQLExpressionsList>();
    list->Add(r.Node<TSQLExpressionItem>());
    while (r.Taken()) {
        r.Token(); // ,
        list->Add(r.Node<TSQLExpressionItem>());
    }
    return list;
}

TvxOwned<TastNode> BuildStringLiteral(TvxGrammarParser &p, const TvxConcreteNode &n)
{
    TvxRuleReader r(p, n);
    return r.New<TastTokenString>(SharedTokenText(r.Token()));
}

TvxOwned<TastNode> BuildComparisonOperator(TvxGrammarParser &p, const TvxConcreteNode &n)
{
    TvxRuleReader r(p, n);
    r.Decision();
    return r.New<TSQLOperator>(OperatorText(r.Token()));
}

TvxOwned<TastNode> BuildSubstringFunction(TvxGrammarParser &p, const TvxConcreteNode &n)
{
    TvxRuleReader r(p, n);
    r.Token(); // SUBSTRING
    r.Token(); // (
    TvxOwned<TSQLExpressionFunctionSubString> function = r.New<TSQLExpressionFunctionSubString>();
    TvxOwned<TSQLExpressionsList> params = r.New<TSQLExpressionsList>();
    params->Add(r.Node<TSQLExpressionItem>());
    r.Token(); // FROM
    params->Add(r.Node<TSQLExpressionItem>());
    if (r.Taken()) {
        r.Token(); // FOR
        params->Add(r.Node<TSQLExpressionItem>());
    }
    r.Token(); // )
    function->Params.Set(std::move(params));
    return function;
}

TvxOwned<TastNode> BuildCastFunction(TvxGrammarParser &p, const TvxConcreteNode &n)
{
    TvxRuleReader r(p, n);
    r.Token(); // CAST
    r.Token(); // (
    TvxOwned<TSQLExpressionCast> cast = r.New<TSQLExpressionCast>();
    cast->LExpression.Set(r.Node<TSQLExpressionItem>());
    r.Token(); // AS
    cast->CastToType.Set(r.Node<TSQLType>());
    r.Token(); // )
    return cast;
}

TvxOwned<TastNode> BuildSQLTypeUser(TvxGrammarParser &p, const TvxConcreteNode &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLTypeUser> type = r.New<TSQLTypeUser>();
    type->TypeName.Set(r.Node<TSQLQualifiedName>());
    return type;
}

TvxOwned<TastNode> BuildOdbcGuid(TvxGrammarParser &p, const TvxConcreteNode &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TastNodeWithList> list;
    TvxOwned<TSQLExpressionNodesList> node = NewEscape(r, list);
    r.Token(); // GUID
    list->AddBuiltin(QStringLiteral("GUID"), false, kNewLine);
    list->AddSpace(kNewLine);
    list->AddString(r.TokenText(), false, kNewLine);
    return CloseEscape(r, std::move(node), std::move(list));
}

TvxOwned<TastNode> BuildOdbcFunCall(TvxGrammarParser &p, const TvxConcreteNode &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TastNodeWithList> list;
    TvxOwned<TSQLExpressionNodesList> node = NewEscape(r, list);
    r.Token(); // FN
    list->AddBuiltin(QStringLiteral("Fn"), false, kNewLine);
    list->AddSpace(kNewLine);
    list->Add(r.Node<TastNode>());
    return CloseEscape(r, std::move(node), std::move(list));
}

TvxOwned<TastNode> BuildKeywordOf(TvxGrammarParser &p, const TvxConcreteNode &n, const char *const *AWords, int ACount)
{
    TvxRuleReader r(p, n);
    const int alternative = r.Decision();
    VX_ASSERT(alternative >= 0 && alternative < ACount);
    r.Token();
    return r.New<TastTokenKeyword>(QString::fromLatin1(AWords[alternative]));
}

TvxOwned<TastNode> BuildSelectList(TvxGrammarParser &p, const TvxConcreteNode &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLSelectItems> list = r.New<TSQLSelectItems>();
    if (r.Taken()) {
        list->Add(r.Node<TSQLSelectItem>());
        while (r.Taken()) {
            r.Token(); // ,
            list->Add(r.Node<TSQLSelectItem>());
        }
    }
    return list;
}

TvxOwned<TastNode> BuildOrderByClause(TvxGrammarParser &p, const TvxConcreteNode &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLOrderByClause> clause = r.New<TSQLOrderByClause>();
    r.Token(); // ORDER
    r.Token(); // BY
    clause->Add(r.Node<TSQLOrderByItem>());
    while (r.Taken()) {
        r.Token(); // ,
        clause->Add(r.Node<TSQLOrderByItem>());
    }
    return clause;
}

TvxOwned<TastNode> BuildGroupByList(TvxGrammarParser &p, const TvxConcreteNode &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLGroupByList> list = r.New<TSQLGroupByList>();
    r.Token(); // GROUP
    r.Token(); // BY
    list->Add(r.Node<TSQLExpressionItem>());
    while (r.Taken()) {
        r.Token(); // ,
        list->Add(r.Node<TSQLExpressionItem>());
    }
    return list;
}

TvxOwned<TastNode> BuildFromClause(TvxGrammarParser &p, const TvxConcreteNode &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLFromClause> clause = r.New<TSQLFromClause>();
    r.Token(); // FROM
    if (r.Taken())
        FillTableSource(p, r.Sub(), clause.get());
    return clause;
}

TvxOwned<TastNode> BuildAliasObject(TvxGrammarParser &p, const TvxConcreteNode &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLAliasObjectAlias> alias = r.New<TSQLAliasObjectAlias>();
    if (r.Taken()) {
        r.Token(); // AS
        alias->AsKeyword = true;
    }
    alias->Alias.Set(r.Node<TastTokenIdentifier>());
    return alias;
}

TvxOwned<TastNode> BuildTableSource(TvxGrammarParser &p, const TvxConcreteNode &n)
{
    TvxOwned<TSQLFromGroup> group(TSQLFromGroup::Create(p.SQLContext()));
    FillTableSource(p, n, group.get());
    return group;
}

TvxOwned<TastNode> BuildBuiltInFunctionName(TvxGrammarParser &p, const TvxConcreteNode &n, const char *const *ANames,
                                            int ACount)
{
    TvxRuleReader r(p, n);
    const int alternative = r.Decision();
    VX_ASSERT(alternative >= 0 && alternative < ACount);
    r.Token();
    TvxOwned<TSQLQualifiedName> name = r.New<TSQLQualifiedName>();
    name->AddBuiltin(QString::fromLatin1(ANames[alternative]), false, kNewLine);
    return name;
}

} // namespace AnsiBuilders
