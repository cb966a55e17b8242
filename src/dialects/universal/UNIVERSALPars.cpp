#include "dialects/universal/UNIVERSALPars.h"

#include "core/vxAST.h"
#include "core/vxASTClauses.h"
#include "core/vxASTLists.h"
#include "core/vxASTLogical.h"
#include "core/vxASTExpressions.h"
#include "core/vxASTFromSources.h"
#include "core/vxASTReferences.h"
#include "core/vxASTStatements.h"
#include "core/vxASTTokens.h"
#include "core/vxQualifiedName.h"
#include "core/vxSQLContext.h"
#include "platform/Exception.h"

#include <QStringList>

#include <iterator>
#include <memory>
#include <utility>

using namespace vxplatform;

namespace {

int Kw(const char16_t *AWord)
{
    const int kind = UNIVERSALScanner::KeywordKind(AWord);
    VX_ASSERT(kind >= 0);
    return kind;
}

TvxPredicateTable MakePredicates()
{
    TvxPredicateTable p;
    // NOT LIKE, NOT BETWEEN and NOT IN are negated predicates, never the
    // negation of a logical term.
    p.Register(QStringLiteral("notBeforePredicate"),
               TvxPredicateTable::ExcludeSecondKinds({Kw(u"like"), Kw(u"between"), Kw(u"in")}));
    // A predicate with no left operand ("> 5", "LIKE 'a%'"), as the criteria
    // of a column are written, only when logical expressions are not strict.
    const std::vector<int> predicateStarts = {utkEqual,        utkNotEqual, utkBangEqual, utkLessEqual,
                                              utkNotGreater,   utkLess,     utkGreaterEqual, utkNotLess,
                                              utkGreater,      Kw(u"is"),   Kw(u"not"),   Kw(u"like"),
                                              Kw(u"between"), Kw(u"in")};
    p.Register(QStringLiteral("looseLeftOperand"),
               [predicateStarts](TvxBaseParser &AParser, TvxWayPointsList &AWays) {
                   if (AParser.StrictLogicalExpressions()) {
                       AWays.Clear();
                       return false;
                   }
                   return AParser.FilterWaysByKinds(AWays, predicateStarts);
               });
    // "= TRUE" and "= FALSE" as boolean constants, only when logical
    // expressions are not strict; otherwise TRUE and FALSE are column names.
    p.Register(QStringLiteral("booleanComparison"),
               TvxPredicateTable::When([](const TvxBaseParser &AParser) { return !AParser.StrictLogicalExpressions(); }));
    return p;
}

std::unique_ptr<TvxGrammar> LoadGrammar()
{
    auto grammar =
        TvxGrammar::FromResource(QStringLiteral(":/GRAMMAR/UNIVERSAL"), UNIVERSALScanner::TokenTable(),
                                 UNIVERSALParser::Predicates());
    // The rule indexes of TUNIVERSALRule follow the grammar text.
    VX_ASSERT_MSG(grammar->RuleCount() == urRuleCount, QStringLiteral("universal grammar: unexpected rule count"));
#define UNIVERSAL_RULE_CHECK(name)                                                                                   \
    VX_ASSERT_MSG(grammar->RuleIndex(QStringLiteral(#name)) == ur##name,                                             \
                  QStringLiteral("universal grammar: rule out of place: " #name));
    UNIVERSAL_GRAMMAR_RULES(UNIVERSAL_RULE_CHECK)
#undef UNIVERSAL_RULE_CHECK
    return grammar;
}

// --- second pass: syntax-tree nodes from the replayed way --------------------
//
// Each builder reads its rule's concrete node in the order the way
// calculation recorded it: Decision() returns the next decision read inside
// the rule (alternative index, option 1/0, repetition 1 per pass and 0 at
// the end), Token() steps over the next token, Sub() the next sub-rule.
// Nodes under construction are held by unique_ptr, so nothing leaks when an
// assertion fires half-way.

template <class T>
using TOwn = std::unique_ptr<T>;

class TReader
{
public:
    TReader(TvxGrammarParser &AParser, const TvxConcreteNode &ANode) : fParser(AParser), fNode(ANode) {}

    TvxBaseSQLContext *Ctx() const { return fParser.SQLContext(); }

    int Decision()
    {
        VX_ASSERT_MSG(fDecision < fNode.Decisions().size(),
                      QStringLiteral("rule %1 read more decisions than its way holds").arg(fNode.RuleName()));
        return fNode.Decisions()[fDecision++];
    }
    bool Taken() { return Decision() == 1; }

    const TvxToken *Token()
    {
        const TvxConcreteNode::TItem &item = NextItem();
        VX_ASSERT_MSG(item.IsToken(), QStringLiteral("rule %1: a token was expected").arg(fNode.RuleName()));
        return fParser.GetScanner()->GetToken(item.TokenIndex);
    }
    QString TokenText() { return Token()->val(); }

    const TvxConcreteNode &Sub()
    {
        const TvxConcreteNode::TItem &item = NextItem();
        VX_ASSERT_MSG(!item.IsToken(), QStringLiteral("rule %1: a sub-rule was expected").arg(fNode.RuleName()));
        return *item.Node;
    }

    // The node of the next sub-rule, made by that rule's builder.
    template <class T>
    TOwn<T> Node()
    {
        const TvxConcreteNode &sub = Sub();
        TOwn<TastNode> node(fParser.Build(sub));
        if (!node)
            return nullptr;
        T *typed = dynamic_cast<T *>(node.get());
        VX_ASSERT_MSG(typed, QStringLiteral("rule %1 made a node of an unexpected class").arg(sub.RuleName()));
        node.release();
        return TOwn<T>(typed);
    }

    template <class T, class... TArgs>
    TOwn<T> New(TArgs &&...AArgs) const
    {
        return TOwn<T>(T::Create(Ctx(), std::forward<TArgs>(AArgs)...));
    }

    // The decision read last.
    int LastDecision() const { return fDecision > 0 ? fNode.Decisions()[fDecision - 1] : -1; }

private:
    const TvxConcreteNode::TItem &NextItem()
    {
        VX_ASSERT_MSG(fItem < fNode.Items().size(),
                      QStringLiteral("rule %1 read past its tokens").arg(fNode.RuleName()));
        return fNode.Items()[fItem++];
    }

    TvxGrammarParser &fParser;
    const TvxConcreteNode &fNode;
    size_t fDecision = 0;
    size_t fItem = 0;
};

// List helpers add tokens without a space before them and with new-line index 2.
constexpr int kNewLine = 2;

// The aggregate test of the second pass: prefixed, plain and custom aggregates
// of the SQL context, in this order; without a dialect, the five standard
// aggregates.
bool IsAggregateName(TvxBaseSQLContext *AContext, TSQLQualifiedName *AName)
{
    if (AContext && AContext->SyntaxProvider())
        return AContext->IsNameOfPrefixedAggregate(AName) || AContext->IsNameOfAggregate(AName) ||
               AContext->IsNameOfCustomAggregate(AName);
    static const QStringList names{QStringLiteral("Avg"), QStringLiteral("Count"), QStringLiteral("Max"),
                                   QStringLiteral("Min"), QStringLiteral("Sum")};
    return AName->Count() == 1 && AName->Items(0) && names.contains(AName->Items(0)->Token(), Qt::CaseInsensitive);
}

// A quoted identifier's name: the text between the first and the last
// character, each doubled closing character reduced to one.
QString Unquote(const QString &AText)
{
    if (AText.size() < 2)
        return AText;
    const QChar close = AText.back();
    QString inner = AText.mid(1, AText.size() - 2);
    inner.replace(QString(2, close), QString(close));
    return inner;
}

// Rules that fill a node the caller passes in.
void FillQueryExpression(TvxGrammarParser &AParser, const TvxConcreteNode &ANode, TSQLSubQueryExpressions *ATarget)
{
    TReader r(AParser, ANode);
    TOwn<TSQLSubQueryExpression> first = r.Node<TSQLSubQueryExpression>();
    first->SetUnionOperator(QString());
    first->SetAll(false);
    ATarget->Add(first.release());
    while (r.Taken()) {
        r.Decision(); // UNION, EXCEPT or INTERSECT
        const QString op = r.TokenText();
        const bool all = r.Taken();
        if (all)
            r.Token();
        TOwn<TSQLSubQueryExpression> part = r.Node<TSQLSubQueryExpression>();
        part->SetUnionOperator(op);
        part->SetAll(all);
        ATarget->Add(part.release());
    }
}

void FillSelectClause(TvxGrammarParser &AParser, const TvxConcreteNode &ANode, TSQLSubQuerySelectExpression *ATarget)
{
    TReader r(AParser, ANode);
    r.Token(); // SELECT
    switch (r.Decision()) {
    case 1:
        r.Token();
        ATarget->SelectMode.Set(r.New<TSQLSubQuerySelectModeAll>().release());
        break;
    case 2:
        r.Token();
        ATarget->SelectMode.Set(r.New<TSQLSubQuerySelectModeDistinct>().release());
        break;
    default:
        break;
    }
    ATarget->SelectItems.Set(r.Node<TSQLSelectItems>().release());
}

void FillAliasExpression(TvxGrammarParser &AParser, const TvxConcreteNode &ANode, TSQLAliasExpression *ATarget)
{
    TReader r(AParser, ANode);
    r.Decision(); // identifier or string literal
    ATarget->Alias.Set(r.Node<TastToken>().release());
}

void FillTableSource(TvxGrammarParser &AParser, const TvxConcreteNode &ANode, TSQLFromGroup *ATarget)
{
    TReader r(AParser, ANode);
    ATarget->Add(r.Node<TSQLFromSource>().release());
    while (r.Taken())
        ATarget->Add(r.Node<TSQLFromSource>().release());
}

// "(" number ")" into a type's token list.
void AddBracketedNumber(TReader &r, TastNodeWithList *AList)
{
    r.Token();
    AList->AddSymbol(QStringLiteral("("), false, kNewLine);
    AList->AddNumber(r.TokenText(), false, kNewLine);
    r.Token();
    AList->AddSymbol(QStringLiteral(")"), false, kNewLine);
}

void FillStartField(TvxGrammarParser &AParser, const TvxConcreteNode &ANode, TastNodeWithList *AList)
{
    TReader r(AParser, ANode);
    AList->Add(r.Node<TastTokenKeyword>().release());
    if (r.Taken())
        AddBracketedNumber(r, AList);
}

void FillEndField(TvxGrammarParser &AParser, const TvxConcreteNode &ANode, TastNodeWithList *AList)
{
    TReader r(AParser, ANode);
    if (r.Decision() == 0) {
        AList->Add(r.Node<TastTokenKeyword>().release());
        return;
    }
    r.Token();
    AList->AddKeyword(QStringLiteral("Second"), false, kNewLine);
    if (r.Taken())
        AddBracketedNumber(r, AList);
}

void FillSingleDatetimeField(TvxGrammarParser &AParser, const TvxConcreteNode &ANode, TastNodeWithList *AList)
{
    TReader r(AParser, ANode);
    if (r.Decision() == 0) {
        AList->Add(r.Node<TastTokenKeyword>().release());
        if (r.Taken())
            AddBracketedNumber(r, AList);
        return;
    }
    r.Token();
    AList->AddKeyword(QStringLiteral("Second"), false, kNewLine);
    if (r.Taken()) {
        r.Token();
        AList->AddSymbol(QStringLiteral("("), false, kNewLine);
        AList->AddNumber(r.TokenText(), false, kNewLine);
        if (r.Taken()) {
            r.Token();
            AList->AddSymbol(QStringLiteral(","), false, kNewLine);
            AList->AddNumber(r.TokenText(), false, kNewLine);
        }
        r.Token();
        AList->AddSymbol(QStringLiteral(")"), false, kNewLine);
    }
}

// The parts of a dotted name: each identifier goes to index 0 as it is read,
// so the last part written ends at index 0; the dots are not kept.
template <class T>
TastNode *BuildDottedName(TvxGrammarParser &AParser, const TvxConcreteNode &ANode)
{
    TReader r(AParser, ANode);
    TOwn<T> name = r.New<T>();
    for (const TvxConcreteNode::TItem &item : ANode.Items()) {
        if (item.IsToken())
            continue;
        TOwn<TastNode> part(AParser.Build(*item.Node));
        name->Insert(0, part.release());
    }
    return name.release();
}

TastNode *BuildSelectStatementLike(TvxGrammarParser &AParser, const TvxConcreteNode &ANode, bool ASemicolons)
{
    TReader r(AParser, ANode);
    TOwn<TSQLSubSelectStatement> st = ASemicolons ? TOwn<TSQLSubSelectStatement>(r.New<TSQLSelectStatement>())
                                                  : r.New<TSQLSubSelectStatement>();
    if (ASemicolons)
        while (r.Taken())
            r.Token();
    FillQueryExpression(AParser, r.Sub(), st.get());
    if (r.Taken())
        st->OrderBy.Set(r.Node<TSQLOrderByClause>().release());
    if (ASemicolons)
        while (r.Taken())
            r.Token();
    return st.release();
}

// The left-associative chains of expressionAdd and expressionFactor.
TastNode *BuildBinaryChain(TvxGrammarParser &AParser, const TvxConcreteNode &ANode)
{
    TReader r(AParser, ANode);
    TOwn<TSQLExpressionItem> left = r.Node<TSQLExpressionItem>();
    while (r.Taken()) {
        r.Decision(); // which operator
        TOwn<TSQLOperator> op = r.New<TSQLOperator>(r.TokenText());
        TOwn<TSQLExpressionOperatorBinary> bin = r.New<TSQLExpressionOperatorBinary>();
        bin->LExpression.Set(left.release());
        bin->OperatorObj.Set(op.release());
        bin->RExpression.Set(r.Node<TSQLExpressionItem>().release());
        left = std::move(bin);
    }
    return left.release();
}

// The chains of expressionLogical (OR) and expressionAnd (AND).
template <class TCollection>
TastNode *BuildLogicalChain(TvxGrammarParser &AParser, const TvxConcreteNode &ANode)
{
    TReader r(AParser, ANode);
    TOwn<TSQLExpressionItem> first = r.Node<TSQLExpressionItem>();
    if (!r.Taken())
        return first.release();
    TOwn<TCollection> chain = r.New<TCollection>();
    chain->Add(first.release());
    do {
        r.Token();
        chain->Add(r.Node<TSQLExpressionItem>().release());
    } while (r.Taken());
    return chain.release();
}

// "{" ... "}" of the ODBC escapes: a node list expression around a token list.
TOwn<TSQLExpressionNodesList> NewEscape(TReader &r, TOwn<TastNodeWithList> &AList)
{
    TOwn<TSQLExpressionNodesList> node = r.New<TSQLExpressionNodesList>();
    AList = r.New<TastNodeWithList>();
    r.Token();
    AList->AddSymbol(QStringLiteral("{"), false, kNewLine);
    return node;
}

TastNode *CloseEscape(TReader &r, TOwn<TSQLExpressionNodesList> ANode, TOwn<TastNodeWithList> AList)
{
    r.Token();
    AList->AddSymbol(QStringLiteral("}"), false, kNewLine);
    ANode->Items.Set(AList.release());
    return ANode.release();
}

TvxRuleBuilders MakeRuleBuilders()
{
    TvxRuleBuilders builders;
    auto reg = [&builders](const char *ARule, TvxRuleBuilder ABuilder) {
        builders.Register(QString::fromLatin1(ARule), std::move(ABuilder));
    };
    using P = TvxGrammarParser;
    using N = TvxConcreteNode;

    reg("UNIVERSAL", [](P &p, const N &n) -> TastNode * {
        TReader r(p, n);
        r.Node<TSQLSelectStatement>(); // built and dropped
        return nullptr;
    });
    reg("selectStatement", [](P &p, const N &n) { return BuildSelectStatementLike(p, n, true); });
    reg("subSelectStatement", [](P &p, const N &n) { return BuildSelectStatementLike(p, n, false); });
    reg("queryExpression", [](P &p, const N &n) -> TastNode * {
        TOwn<TSQLSubQueryExpressions> group(TSQLSubQueryExpressions::Create(p.SQLContext()));
        FillQueryExpression(p, n, group.get());
        return group.release();
    });
    reg("subQueryExpression", [](P &p, const N &n) -> TastNode * {
        TReader r(p, n);
        if (r.Decision() == 0)
            return r.Node<TSQLSubQuerySelectExpression>().release();
        r.Token(); // (
        TOwn<TSQLSubQueryExpressions> group = r.New<TSQLSubQueryExpressions>();
        FillQueryExpression(p, r.Sub(), group.get());
        r.Token(); // )
        return group.release();
    });
    reg("querySpecification", [](P &p, const N &n) -> TastNode * {
        TReader r(p, n);
        TOwn<TSQLSubQuerySelectExpression> q = r.New<TSQLSubQuerySelectExpression>();
        FillSelectClause(p, r.Sub(), q.get());
        if (r.Taken())
            q->From.Set(r.Node<TSQLFromClause>().release());
        if (r.Taken()) {
            r.Token(); // WHERE
            q->Where.Set(r.Node<TSQLExpressionItem>().release());
        }
        if (r.Taken())
            q->GroupBy.Set(r.Node<TSQLGroupByList>().release());
        if (r.Taken()) {
            r.Token(); // HAVING
            q->Having.Set(r.Node<TSQLExpressionItem>().release());
        }
        return q.release();
    });
    reg("selectClause", [](P &p, const N &n) -> TastNode * {
        TOwn<TSQLSubQuerySelectExpression> q(TSQLSubQuerySelectExpression::Create(p.SQLContext()));
        FillSelectClause(p, n, q.get());
        return q.release();
    });
    reg("selectList", [](P &p, const N &n) -> TastNode * {
        TReader r(p, n);
        TOwn<TSQLSelectItems> list = r.New<TSQLSelectItems>();
        if (r.Taken()) {
            list->Add(r.Node<TSQLSelectItem>().release());
            while (r.Taken()) {
                r.Token(); // ,
                list->Add(r.Node<TSQLSelectItem>().release());
            }
        }
        return list.release();
    });
    reg("selectItem", [](P &p, const N &n) -> TastNode * {
        TReader r(p, n);
        switch (r.Decision()) {
        case 0:
            r.Token(); // *
            return r.New<TSQLSelectItemAllColumns>().release();
        case 1: {
            TOwn<TSQLAliasEqualsExpression> alias = r.New<TSQLAliasEqualsExpression>();
            FillAliasExpression(p, r.Sub(), alias.get());
            r.Token(); // =
            TOwn<TSQLSelectItemExpression> item = r.New<TSQLSelectItemExpression>();
            item->Expression.Set(r.Node<TSQLExpressionItem>().release());
            item->Alias.Set(alias.release());
            return item.release();
        }
        case 2: {
            TOwn<TSQLSelectItemAllTableColumns> item = r.New<TSQLSelectItemAllTableColumns>();
            item->DatabaseObject.Set(r.Node<TSQLDatabaseObject>().release());
            r.Token(); // .*
            return item.release();
        }
        case 3: {
            TOwn<TSQLSelectItemExpression> item = r.New<TSQLSelectItemExpression>();
            item->Expression.Set(r.Node<TSQLExpressionItem>().release());
            if (r.Taken()) {
                const bool as = r.Taken();
                if (as)
                    r.Token();
                TOwn<TSQLAliasExpressionAlias> alias = r.New<TSQLAliasExpressionAlias>();
                alias->AsKeyword = as;
                FillAliasExpression(p, r.Sub(), alias.get());
                item->Alias.Set(alias.release());
            }
            return item.release();
        }
        default:
            return nullptr;
        }
    });
    reg("aliasExpression", [](P &p, const N &n) -> TastNode * {
        TOwn<TSQLAliasExpressionAlias> alias(TSQLAliasExpressionAlias::Create(p.SQLContext()));
        FillAliasExpression(p, n, alias.get());
        return alias.release();
    });
    reg("orderByClause", [](P &p, const N &n) -> TastNode * {
        TReader r(p, n);
        TOwn<TSQLOrderByClause> clause = r.New<TSQLOrderByClause>();
        r.Token(); // ORDER
        r.Token(); // BY
        clause->Add(r.Node<TSQLOrderByItem>().release());
        while (r.Taken()) {
            r.Token(); // ,
            clause->Add(r.Node<TSQLOrderByItem>().release());
        }
        return clause.release();
    });
    reg("orderByItem", [](P &p, const N &n) -> TastNode * {
        TReader r(p, n);
        TOwn<TSQLOrderByItem> item = r.New<TSQLOrderByItem>();
        item->Expression.Set(r.Node<TSQLExpressionItem>().release());
        if (r.Taken()) {
            if (r.Decision() == 1)
                item->Sort = obDesc;
            r.Token();
        }
        return item.release();
    });
    reg("groupByList", [](P &p, const N &n) -> TastNode * {
        TReader r(p, n);
        TOwn<TSQLGroupByList> list = r.New<TSQLGroupByList>();
        r.Token(); // GROUP
        r.Token(); // BY
        list->Add(r.Node<TSQLExpressionItem>().release());
        while (r.Taken()) {
            r.Token(); // ,
            list->Add(r.Node<TSQLExpressionItem>().release());
        }
        return list.release();
    });
    reg("fromClause", [](P &p, const N &n) -> TastNode * {
        TReader r(p, n);
        TOwn<TSQLFromClause> clause = r.New<TSQLFromClause>();
        r.Token(); // FROM
        if (r.Taken())
            FillTableSource(p, r.Sub(), clause.get());
        return clause.release();
    });
    reg("tableSource", [](P &p, const N &n) -> TastNode * {
        TOwn<TSQLFromGroup> group(TSQLFromGroup::Create(p.SQLContext()));
        FillTableSource(p, n, group.get());
        return group.release();
    });
    reg("subTableSource", [](P &p, const N &n) -> TastNode * {
        TReader r(p, n);
        switch (r.Decision()) {
        case 0: {
            r.Token(); // (
            if (r.Decision() == 0) {
                TOwn<TSQLFromQuery> query = r.New<TSQLFromQuery>();
                query->SubQuery.Set(r.Node<TSQLSubSelectStatement>().release());
                r.Token(); // )
                if (r.Taken())
                    query->Alias.Set(r.Node<TSQLAliasObjectAlias>().release());
                return query.release();
            }
            TOwn<TSQLFromGroup> group = r.New<TSQLFromGroup>();
            FillTableSource(p, r.Sub(), group.get());
            r.Token(); // )
            return group.release();
        }
        case 1: {
            TOwn<TSQLFromFunction> function = r.New<TSQLFromFunction>();
            function->Name.Set(r.Node<TSQLDatabaseObject>().release());
            r.Token(); // (
            function->Params.Set(r.Node<TSQLExpressionsList>().release());
            r.Token(); // )
            if (r.Taken())
                function->Alias.Set(r.Node<TSQLAliasObjectAlias>().release());
            return function.release();
        }
        case 2: {
            TOwn<TSQLFromObject> object = r.New<TSQLFromObject>();
            object->FromObj.Set(r.Node<TSQLDatabaseObject>().release());
            if (r.Taken())
                object->Alias.Set(r.Node<TSQLAliasObjectAlias>().release());
            return object.release();
        }
        default:
            return nullptr;
        }
    });
    reg("joinedTable", [](P &p, const N &n) -> TastNode * {
        TReader r(p, n);
        switch (r.Decision()) {
        case 0:
            r.Token(); // ,
            return r.Node<TSQLFromSource>().release();
        case 1: {
            r.Token(); // CROSS
            r.Token(); // JOIN
            TOwn<TSQLFromSource> source = r.Node<TSQLFromSource>();
            source->JoinKind.Set(r.New<TSQLJoinKindCross>().release());
            return source.release();
        }
        case 2: {
            TOwn<TSQLJoinKind> kind;
            if (r.Decision() == 0) {
                if (r.Decision() == 0) {
                    r.Token(); // INNER
                    kind = r.New<TSQLJoinKindInner>();
                } else {
                    TOwn<TSQLJoinKindOuter> outer;
                    switch (r.Decision()) {
                    case 0: outer = r.New<TSQLJoinKindLeft>(); break;
                    case 1: outer = r.New<TSQLJoinKindRight>(); break;
                    default: outer = r.New<TSQLJoinKindFull>(); break;
                    }
                    r.Token();
                    if (r.Taken()) {
                        r.Token(); // OUTER
                        outer->Outer = true;
                    }
                    kind = std::move(outer);
                }
            } else {
                kind = r.New<TSQLJoinKindInner>(); // a plain JOIN
            }
            r.Token(); // JOIN
            TOwn<TSQLFromSource> source = r.Node<TSQLFromSource>();
            if (r.Taken()) {
                TOwn<TSQLFromGroup> group = r.New<TSQLFromGroup>();
                group->Add(source.release());
                group->Add(r.Node<TSQLFromSource>().release());
                while (r.Taken())
                    group->Add(r.Node<TSQLFromSource>().release());
                source = std::move(group);
            }
            source->JoinKind.Set(kind.release());
            r.Token(); // ON
            source->JoinOn.Set(r.Node<TSQLExpressionItem>().release());
            return source.release();
        }
        default:
            return nullptr;
        }
    });
    reg("aliasObject", [](P &p, const N &n) -> TastNode * {
        TReader r(p, n);
        TOwn<TSQLAliasObjectAlias> alias = r.New<TSQLAliasObjectAlias>();
        if (r.Taken()) {
            r.Token(); // AS
            alias->AsKeyword = true;
        }
        alias->Alias.Set(r.Node<TastTokenIdentifier>().release());
        return alias.release();
    });
    reg("dbObject", BuildDottedName<TSQLDatabaseObject>);
    reg("dbColumn", BuildDottedName<TSQLObjectColumn>);
    reg("qualifiedName", BuildDottedName<TSQLQualifiedName>);
    reg("identifier", [](P &p, const N &n) -> TastNode * {
        TReader r(p, n);
        const int alternative = r.Decision();
        const TvxToken *token = nullptr;
        QString text;
        bool caseSensitive = false;
        if (alternative == 4) {
            const N &keyword = r.Sub(); // keywordAsIdentifier
            token = keyword.Token(0);
            text = token->val();
        } else {
            token = r.Token();
            text = token->val();
            if (alternative != 0) {
                text = Unquote(text);
                caseSensitive = true;
            }
        }
        TOwn<TastTokenIdentifier> id = r.New<TastTokenIdentifier>(text, caseSensitive);
        id->SetPosition(token->pos());
        return id.release();
    });
    // keywordAsIdentifier makes nothing: identifier reads its keyword.
    reg("keywordAsIdentifier", [](P &, const N &) -> TastNode * { return nullptr; });
    reg("stringLiteral", [](P &p, const N &n) -> TastNode * {
        TReader r(p, n);
        return r.New<TastTokenString>(r.TokenText()).release();
    });
    reg("functionParametersList", [](P &p, const N &n) -> TastNode * {
        TReader r(p, n);
        TOwn<TSQLExpressionsList> list = r.New<TSQLExpressionsList>();
        if (r.Taken()) {
            r.Decision(); // expression or logical expression
            list->Add(r.Node<TSQLExpressionItem>().release());
            while (r.Taken()) {
                r.Token(); // ,
                list->Add(r.Node<TSQLExpressionItem>().release());
            }
        }
        return list.release();
    });
    reg("expressionsList", [](P &p, const N &n) -> TastNode * {
        TReader r(p, n);
        TOwn<TSQLExpressionsList> list = r.New<TSQLExpressionsList>();
        list->Add(r.Node<TSQLExpressionItem>().release());
        while (r.Taken()) {
            r.Token(); // ,
            list->Add(r.Node<TSQLExpressionItem>().release());
        }
        return list.release();
    });
    reg("expressionLogical", BuildLogicalChain<TSQLExpressionOr>);
    reg("expressionAnd", BuildLogicalChain<TSQLExpressionAnd>);
    reg("expressionNot", [](P &p, const N &n) -> TastNode * {
        TReader r(p, n);
        if (r.Decision() == 1)
            return r.Node<TSQLExpressionItem>().release();
        r.Token(); // NOT
        TOwn<TSQLExpressionNot> node = r.New<TSQLExpressionNot>();
        node->LExpression.Set(r.Node<TSQLExpressionItem>().release());
        return node.release();
    });
    reg("expressionLogicalTerm", [](P &p, const N &n) -> TastNode * {
        TReader r(p, n);
        switch (r.Decision()) {
        case 0: {
            r.Token(); // (
            TOwn<TSQLExpressionBrackets> brackets = r.New<TSQLExpressionBrackets>();
            brackets->LExpression.Set(r.Node<TSQLExpressionItem>().release());
            r.Token(); // )
            return brackets.release();
        }
        case 1:
            break;
        case 2: {
            r.Token(); // EXISTS
            r.Token(); // (
            TOwn<TSQLExpressionExists> exists = r.New<TSQLExpressionExists>();
            exists->SubQuery.Set(r.Node<TSQLSubSelectStatement>().release());
            r.Token(); // )
            return exists.release();
        }
        case 3:
            return r.Node<TSQLExpressionItem>().release();
        default:
            return nullptr;
        }
        // A predicate; its left operand may be left out (criteria of a column).
        TOwn<TSQLExpressionItem> left;
        if (r.Decision() == 1)
            left = r.Node<TSQLExpressionItem>();
        switch (r.Decision()) {
        case 0: {
            r.Token(); // =
            const bool isTrue = r.Decision() == 0;
            r.Token(); // TRUE or FALSE
            TOwn<TSQLExpressionConstant> constant = r.New<TSQLExpressionConstant>();
            constant->AddKeyword(isTrue ? QStringLiteral("True") : QStringLiteral("False"), false, kNewLine);
            TOwn<TSQLExpressionOperatorBinary> bin = r.New<TSQLExpressionOperatorBinary>();
            bin->LExpression.Set(left.release());
            bin->OperatorObj.Set(r.New<TSQLOperator>(QStringLiteral("=")).release());
            bin->RExpression.Set(constant.release());
            return bin.release();
        }
        case 1: {
            TOwn<TSQLOperator> op = r.Node<TSQLOperator>();
            TOwn<TSQLExpressionOperatorBinary> bin = r.New<TSQLExpressionOperatorBinary>();
            bin->LExpression.Set(left.release());
            bin->OperatorObj.Set(op.release());
            r.Decision(); // expression or comparison with a set
            bin->RExpression.Set(r.Node<TSQLExpressionItem>().release());
            return bin.release();
        }
        case 2: {
            r.Token(); // IS
            TOwn<TSQLExpressionIsNull> isNull = r.New<TSQLExpressionIsNull>();
            isNull->LExpression.Set(left.release());
            isNull->HaveNot = r.Taken();
            if (isNull->HaveNot)
                r.Token();
            r.Token(); // NULL
            return isNull.release();
        }
        case 3: {
            TOwn<TSQLExpressionLikeTemplate> like = r.New<TSQLExpressionLikeTemplate>();
            like->LExpression.Set(left.release());
            like->HaveNot = r.Taken();
            if (like->HaveNot)
                r.Token();
            r.Token(); // LIKE
            like->LikeOperator = QStringLiteral("Like");
            like->Like.Set(r.Node<TSQLExpressionItem>().release());
            if (r.Taken()) {
                r.Token(); // ESCAPE
                like->Escape.Set(r.Node<TSQLExpressionItem>().release());
            }
            return like.release();
        }
        case 4: {
            TOwn<TSQLExpressionBetween> between = r.New<TSQLExpressionBetween>();
            between->LExpression.Set(left.release());
            between->HaveNot = r.Taken();
            if (between->HaveNot)
                r.Token();
            r.Token(); // BETWEEN
            between->Min.Set(r.Node<TSQLExpressionItem>().release());
            r.Token(); // AND
            between->Max.Set(r.Node<TSQLExpressionItem>().release());
            return between.release();
        }
        case 5: {
            const bool haveNot = r.Taken();
            if (haveNot)
                r.Token();
            r.Token(); // IN
            r.Token(); // (
            TOwn<TSQLExpressionIn> in;
            if (r.Decision() == 0) {
                TOwn<TSQLExpressionInSubQuery> sub = r.New<TSQLExpressionInSubQuery>();
                sub->SubQuery.Set(r.Node<TSQLSubSelectStatement>().release());
                in = std::move(sub);
            } else {
                TOwn<TSQLExpressionInSet> set = r.New<TSQLExpressionInSet>();
                set->SetItems.Set(r.Node<TSQLExpressionsList>().release());
                in = std::move(set);
            }
            in->LExpression.Set(left.release());
            in->HaveNot = haveNot;
            r.Token(); // )
            return in.release();
        }
        default:
            return nullptr;
        }
    });
    reg("comparisonOperator", [](P &p, const N &n) -> TastNode * {
        TReader r(p, n);
        r.Decision();
        return r.New<TSQLOperator>(r.TokenText()).release();
    });
    reg("expressionCompWithSet", [](P &p, const N &n) -> TastNode * {
        TReader r(p, n);
        TOwn<TSQLExpressionCompWithSubQuery> comp = r.New<TSQLExpressionCompWithSubQuery>();
        switch (r.Decision()) {
        case 0: comp->CompareType = cwsAll; break;
        case 1: comp->CompareType = cwsSome; break;
        default: comp->CompareType = cwsAny; break;
        }
        r.Token(); // ALL, SOME or ANY
        r.Token(); // (
        comp->SubQuery.Set(r.Node<TSQLSubSelectStatement>().release());
        r.Token(); // )
        return comp.release();
    });
    reg("expressionParameter", [](P &p, const N &n) -> TastNode * {
        TReader r(p, n);
        static const QString symbols[] = {QStringLiteral("?"), QStringLiteral(":"), QStringLiteral("@")};
        const int alternative = r.Decision();
        const QString text = r.TokenText();
        TOwn<TSQLExpressionParameter> param = r.New<TSQLExpressionParameter>();
        param->Symbol.Set(r.New<TastTokenSymbol>(symbols[qBound(0, alternative, 2)]).release());
        if (text.size() > 1)
            param->Name.Set(r.New<TastToken>(text.mid(1)).release());
        return param.release();
    });
    reg("expressionAdd", BuildBinaryChain);
    reg("expressionFactor", BuildBinaryChain);
    reg("expression", [](P &p, const N &n) -> TastNode * {
        TReader r(p, n);
        return r.Node<TSQLExpressionItem>().release();
    });
    reg("expressionUnary", [](P &p, const N &n) -> TastNode * {
        TReader r(p, n);
        if (r.Decision() == 1)
            return r.Node<TSQLExpressionItem>().release();
        r.Decision(); // which operator
        TOwn<TSQLExpressionOperatorPrefix> prefix = r.New<TSQLExpressionOperatorPrefix>(r.TokenText());
        prefix->LExpression.Set(r.Node<TSQLExpressionItem>().release());
        return prefix.release();
    });
    reg("expressionTerm", [](P &p, const N &n) -> TastNode * {
        TReader r(p, n);
        switch (r.Decision()) {
        case 0: {
            r.Token(); // (
            TOwn<TSQLExpressionBrackets> brackets = r.New<TSQLExpressionBrackets>();
            brackets->LExpression.Set(r.Node<TSQLExpressionItem>().release());
            r.Token(); // )
            return brackets.release();
        }
        case 2: {
            TOwn<TSQLExpressionColumn> column = r.New<TSQLExpressionColumn>();
            column->Column.Set(r.Node<TSQLObjectColumn>().release());
            return column.release();
        }
        case 5: {
            r.Token(); // (
            TOwn<TSQLExpressionSelect> select = r.New<TSQLExpressionSelect>();
            select->SubQuery.Set(r.Node<TSQLSubSelectStatement>().release());
            r.Token(); // )
            return select.release();
        }
        default:
            return r.Node<TSQLExpressionItem>().release();
        }
    });
    reg("constant", [](P &p, const N &n) -> TastNode * {
        TReader r(p, n);
        TOwn<TSQLExpressionConstant> constant = r.New<TSQLExpressionConstant>();
        static const char *const keywords[] = {"Current_Date", "Current_Time", "Current_TimeStamp",
                                               "Current_User", "Session_User", "System_User"};
        const int alternative = r.Decision();
        switch (alternative) {
        case 0:
        case 1:
        case 4:
            constant->AddNumber(r.TokenText(), false, kNewLine);
            break;
        case 2:
            r.Token();
            constant->AddKeyword(QStringLiteral("Null"), false, kNewLine);
            break;
        case 3:
            constant->AddNode(r.Node<TastTokenString>().release(), false, kNewLine);
            break;
        default:
            r.Token();
            constant->AddKeyword(QString::fromLatin1(keywords[qBound(5, alternative, 10) - 5]), false, kNewLine);
            break;
        }
        return constant.release();
    });
    reg("SQLFunction", [](P &p, const N &n) -> TastNode * {
        TReader r(p, n);
        r.Decision(); // built-in or qualified name
        TOwn<TSQLQualifiedName> name = r.Node<TSQLQualifiedName>();
        r.Token(); // (
        TastNode *result = nullptr;
        if (r.Decision() == 0) {
            r.Token(); // *
            TOwn<TSQLExpressionAggregate> aggregate = r.New<TSQLExpressionAggregate>();
            aggregate->Name.Set(name.release());
            result = aggregate.release();
        } else {
            bool distinct = false;
            if (r.Taken()) {
                distinct = r.Decision() == 1;
                r.Token(); // ALL or DISTINCT
            }
            TOwn<TSQLExpressionsList> params = r.Node<TSQLExpressionsList>();
            if (IsAggregateName(p.SQLContext(), name.get())) {
                TOwn<TSQLExpressionAggregate> aggregate = r.New<TSQLExpressionAggregate>();
                aggregate->Name.Set(name.release());
                aggregate->Params.Set(params.release());
                aggregate->Prefix = distinct ? ppDistinct : ppAll;
                result = aggregate.release();
            } else {
                TOwn<TSQLExpressionFunction> function = r.New<TSQLExpressionFunction>();
                function->Name.Set(name.release());
                function->Params.Set(params.release());
                result = function.release();
            }
        }
        r.Token(); // )
        return result;
    });
    reg("SubstringFunction", [](P &p, const N &n) -> TastNode * {
        TReader r(p, n);
        r.Token(); // SUBSTRING
        r.Token(); // (
        TOwn<TSQLExpressionFunctionSubString> function = r.New<TSQLExpressionFunctionSubString>();
        TOwn<TSQLExpressionsList> params = r.New<TSQLExpressionsList>();
        params->Add(r.Node<TSQLExpressionItem>().release());
        r.Token(); // FROM
        params->Add(r.Node<TSQLExpressionItem>().release());
        if (r.Taken()) {
            r.Token(); // FOR
            params->Add(r.Node<TSQLExpressionItem>().release());
        }
        r.Token(); // )
        function->Params.Set(params.release());
        return function.release();
    });
    reg("caseFunction", [](P &p, const N &n) -> TastNode * {
        TReader r(p, n);
        r.Token(); // CASE
        TOwn<TSQLExpressionCaseFunction> node = r.New<TSQLExpressionCaseFunction>();
        if (r.Decision() == 0)
            node->Value.Set(r.Node<TSQLExpressionItem>().release());
        do {
            r.Token(); // WHEN
            TOwn<TSQLExpressionItem> test = r.Node<TSQLExpressionItem>();
            r.Token(); // THEN
            TOwn<TSQLExpressionItem> result = r.Node<TSQLExpressionItem>();
            node->AddBranch(test.release(), result.release());
        } while (r.Taken());
        if (r.Taken()) {
            r.Token(); // ELSE
            node->ElseExpression.Set(r.Node<TSQLExpressionItem>().release());
        }
        r.Token(); // END
        return node.release();
    });
    reg("castFunction", [](P &p, const N &n) -> TastNode * {
        TReader r(p, n);
        r.Token(); // CAST
        r.Token(); // (
        TOwn<TSQLExpressionCast> cast = r.New<TSQLExpressionCast>();
        cast->LExpression.Set(r.Node<TSQLExpressionItem>().release());
        r.Token(); // AS
        cast->CastToType.Set(r.Node<TSQLType>().release());
        r.Token(); // )
        return cast.release();
    });
    reg("odbcDateTime", [](P &p, const N &n) -> TastNode * {
        TReader r(p, n);
        TOwn<TastNodeWithList> list;
        TOwn<TSQLExpressionNodesList> node = NewEscape(r, list);
        static const char *const kinds[] = {"d", "t", "ts"};
        list->AddBuiltin(QString::fromLatin1(kinds[qBound(0, r.Decision(), 2)]), false, kNewLine);
        r.Token();
        list->AddSpace(kNewLine);
        list->AddString(r.TokenText(), false, kNewLine);
        return CloseEscape(r, std::move(node), std::move(list));
    });
    reg("odbcGuid", [](P &p, const N &n) -> TastNode * {
        TReader r(p, n);
        TOwn<TastNodeWithList> list;
        TOwn<TSQLExpressionNodesList> node = NewEscape(r, list);
        r.Token(); // GUID
        list->AddBuiltin(QStringLiteral("GUID"), false, kNewLine);
        list->AddSpace(kNewLine);
        list->AddString(r.TokenText(), false, kNewLine);
        return CloseEscape(r, std::move(node), std::move(list));
    });
    reg("odbcStoredProcCall", [](P &p, const N &n) -> TastNode * {
        TReader r(p, n);
        TOwn<TastNodeWithList> list;
        TOwn<TSQLExpressionNodesList> node = NewEscape(r, list);
        if (r.Taken()) {
            r.Token(); // ?=
            list->AddSymbol(QStringLiteral("?="), false, kNewLine);
        }
        r.Token(); // CALL
        list->AddBuiltin(QStringLiteral("Call"), false, kNewLine);
        list->AddSpace(kNewLine);
        r.Decision(); // function or identifier
        list->Add(r.Node<TastNode>().release());
        return CloseEscape(r, std::move(node), std::move(list));
    });
    reg("odbcFunCall", [](P &p, const N &n) -> TastNode * {
        TReader r(p, n);
        TOwn<TastNodeWithList> list;
        TOwn<TSQLExpressionNodesList> node = NewEscape(r, list);
        r.Token(); // FN
        list->AddBuiltin(QStringLiteral("Fn"), false, kNewLine);
        list->AddSpace(kNewLine);
        list->Add(r.Node<TastNode>().release());
        return CloseEscape(r, std::move(node), std::move(list));
    });
    reg("builtInFunctionName", [](P &p, const N &n) -> TastNode * {
        static const char *const names[] = {
            "Avg",         "Count",     "Max",          "Min",         "Sum",           "Position",
            "Char_Length", "Character_Length", "Octet_Length", "Bit_Length", "Extract", "SubString",
            "Upper",       "Lower",     "Convert",      "Translate",   "Trim",          "Left",
            "Right",       "Replace",   "Current_Date", "Current_Time", "Current_Timestamp", "Day",
            "Hour",        "Microsecond", "Minute",     "Month",       "Second",        "Year",
            "NullIf",      "Coalesce"};
        TReader r(p, n);
        const int alternative = r.Decision();
        VX_ASSERT(alternative >= 0 && alternative < static_cast<int>(std::size(names)));
        r.Token();
        TOwn<TSQLQualifiedName> name = r.New<TSQLQualifiedName>();
        name->AddBuiltin(QString::fromLatin1(names[alternative]), false, kNewLine);
        return name.release();
    });
    reg("SQLTypeUser", [](P &p, const N &n) -> TastNode * {
        TReader r(p, n);
        TOwn<TSQLTypeUser> type = r.New<TSQLTypeUser>();
        type->TypeName.Set(r.Node<TSQLQualifiedName>().release());
        return type.release();
    });
    reg("SQLType", [](P &p, const N &n) -> TastNode * {
        TReader r(p, n);
        if (r.Decision() == 0)
            return r.Node<TSQLType>().release();
        TOwn<TSQLTypeStandard> type = r.New<TSQLTypeStandard>();
        TOwn<TastNodeWithList> list = r.New<TastNodeWithList>();
        auto keyword = [&list](const char *AText, bool ASpaceBefore = false) {
            list->AddKeyword(QString::fromLatin1(AText), ASpaceBefore, kNewLine);
        };
        switch (r.Decision()) {
        case 0: {
            static const char *const names[] = {"Int", "Integer", "SmallInt", "Real", nullptr, "Date"};
            const int which = r.Decision();
            r.Token();
            if (which == 4) {
                r.Token(); // PRECISION
                keyword("Double");
                keyword("Precision", true);
            } else {
                keyword(names[qBound(0, which, 5)]);
            }
            break;
        }
        case 1: {
            switch (r.Decision()) {
            case 0:
                if (r.Taken()) {
                    r.Token(); // NATIONAL
                    keyword("National");
                    list->AddSpace(kNewLine);
                }
                keyword(r.Decision() == 0 ? "Char" : "Character");
                r.Token();
                if (r.Taken()) {
                    r.Token();
                    keyword("Varying", true);
                }
                break;
            case 1:
                r.Token();
                keyword("VarChar");
                break;
            case 2:
            case 3:
                r.Token(); // NCHAR or BIT
                keyword(r.LastDecision() == 2 ? "NChar" : "Bit");
                if (r.Taken()) {
                    r.Token();
                    keyword("Varying", true);
                }
                break;
            default:
                r.Token();
                keyword("Float");
                break;
            }
            if (r.Taken())
                AddBracketedNumber(r, list.get());
            break;
        }
        case 2: {
            static const char *const names[] = {"Decimal", "Dec", "Numeric"};
            keyword(names[qBound(0, r.Decision(), 2)]);
            r.Token();
            if (r.Taken()) {
                r.Token();
                list->AddSymbol(QStringLiteral("("), false, kNewLine);
                list->AddNumber(r.TokenText(), false, kNewLine);
                if (r.Taken()) {
                    r.Token();
                    list->AddSymbol(QStringLiteral(","), false, kNewLine);
                    list->AddNumber(r.TokenText(), false, kNewLine);
                }
                r.Token();
                list->AddSymbol(QStringLiteral(")"), false, kNewLine);
            }
            break;
        }
        case 3: {
            keyword(r.Decision() == 0 ? "Time" : "TimeStamp");
            r.Token();
            if (r.Taken())
                AddBracketedNumber(r, list.get());
            if (r.Taken()) {
                r.Token();
                r.Token();
                r.Token();
                keyword("With", true);
                keyword("Time", true);
                keyword("Zone", true);
            }
            break;
        }
        case 4: {
            r.Token(); // INTERVAL
            keyword("Interval");
            list->AddSpace(kNewLine);
            if (r.Decision() == 0) {
                FillStartField(p, r.Sub(), list.get());
                list->AddSpace(kNewLine);
                r.Token(); // TO
                keyword("To", true);
                list->AddSpace(kNewLine);
                FillEndField(p, r.Sub(), list.get());
            } else {
                FillSingleDatetimeField(p, r.Sub(), list.get());
            }
            break;
        }
        default:
            break;
        }
        type->Tokens.Set(list.release());
        return type.release();
    });
    reg("nonSecondDatetimeField", [](P &p, const N &n) -> TastNode * {
        static const char *const names[] = {"Year", "Month", "Day", "Hour", "Minute"};
        TReader r(p, n);
        const int alternative = qBound(0, r.Decision(), 4);
        r.Token();
        return r.New<TastTokenKeyword>(QString::fromLatin1(names[alternative])).release();
    });
    reg("startField", [](P &p, const N &n) -> TastNode * {
        TOwn<TastNodeWithList> list(TastNodeWithList::Create(p.SQLContext()));
        FillStartField(p, n, list.get());
        return list.release();
    });
    reg("endField", [](P &p, const N &n) -> TastNode * {
        TOwn<TastNodeWithList> list(TastNodeWithList::Create(p.SQLContext()));
        FillEndField(p, n, list.get());
        return list.release();
    });
    reg("singleDatetimeField", [](P &p, const N &n) -> TastNode * {
        TOwn<TastNodeWithList> list(TastNodeWithList::Create(p.SQLContext()));
        FillSingleDatetimeField(p, n, list.get());
        return list.release();
    });
    return builders;
}

} // namespace

const TvxPredicateTable &UNIVERSALParser::Predicates()
{
    static const TvxPredicateTable predicates = MakePredicates();
    return predicates;
}

const TvxGrammar &UNIVERSALParser::GrammarTables()
{
    static const std::unique_ptr<TvxGrammar> grammar = LoadGrammar();
    return *grammar;
}

const TvxRuleBuilders &UNIVERSALParser::RuleBuilders()
{
    static const TvxRuleBuilders builders = MakeRuleBuilders();
    return builders;
}

UNIVERSALParser::UNIVERSALParser(TvxBaseScanner *AScanner, TvxBaseSQLContext *ASQLContext)
    : TvxGrammarParser(AScanner, ASQLContext, GrammarTables(), &RuleBuilders())
{
    // The rule each entry operation runs.
    static const std::pair<TvxParseEntry, const char *> kEntries[] = {
        {TvxParseEntry::Select, "selectStatement"},
        {TvxParseEntry::SubQuery, "subSelectStatement"},
        {TvxParseEntry::ObjectName, "dbObject"},
        {TvxParseEntry::Expression, "expression"},
        {TvxParseEntry::SelectItem, "selectItem"},
        {TvxParseEntry::LogicalExpression, "expressionLogical"},
        {TvxParseEntry::FromSource, "subTableSource"},
        {TvxParseEntry::Identifier, "identifier"},
        {TvxParseEntry::ExpressionsList, "expressionsList"},
    };
    for (const auto &e : kEntries)
        SetEntryRule(e.first, QString::fromLatin1(e.second));
}

template <typename T>
T *UNIVERSALParser::BuildEntry(TvxParseEntry AEntry)
{
    const std::unique_ptr<TvxConcreteNode> tree = ReplayEntry(AEntry);
    TastNode *node = Build(*tree);
    if (!node)
        return nullptr;
    T *result = dynamic_cast<T *>(node);
    VX_ASSERT_MSG(result, QStringLiteral("the builder of rule %1 made a node of another class").arg(tree->RuleName()));
    return result;
}

TSQLSelectStatement *UNIVERSALParser::ParseSelect()
{
    return BuildEntry<TSQLSelectStatement>(TvxParseEntry::Select);
}

TSQLSubSelectStatement *UNIVERSALParser::ParseSubQuery()
{
    return BuildEntry<TSQLSubSelectStatement>(TvxParseEntry::SubQuery);
}

TSQLDatabaseObject *UNIVERSALParser::ParseObjectName()
{
    return BuildEntry<TSQLDatabaseObject>(TvxParseEntry::ObjectName);
}

TSQLExpressionItem *UNIVERSALParser::ParseExpression()
{
    return BuildEntry<TSQLExpressionItem>(TvxParseEntry::Expression);
}

TSQLSelectItem *UNIVERSALParser::ParseSelectItem()
{
    return BuildEntry<TSQLSelectItem>(TvxParseEntry::SelectItem);
}

TSQLExpressionItem *UNIVERSALParser::ParseLogicalExpression()
{
    return BuildEntry<TSQLExpressionItem>(TvxParseEntry::LogicalExpression);
}

TSQLFromSource *UNIVERSALParser::ParseFromSource()
{
    return BuildEntry<TSQLFromSource>(TvxParseEntry::FromSource);
}

TastTokenIdentifier *UNIVERSALParser::ParseIdentifier()
{
    return BuildEntry<TastTokenIdentifier>(TvxParseEntry::Identifier);
}

TSQLExpressionsList *UNIVERSALParser::ParseExpressionsList()
{
    return BuildEntry<TSQLExpressionsList>(TvxParseEntry::ExpressionsList);
}
