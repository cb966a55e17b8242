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
#include "core/vxRuleReader.h"
#include "core/vxSQLContext.h"
#include "platform/Exception.h"

#include <QStringList>

#include <iterator>
#include <memory>
#include <utility>

using namespace vxplatform;

namespace {

namespace G = UNIVERSALGrammar;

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
    // One bracket level of an expression activates expression, expressionAdd,
    // expressionFactor, expressionUnary and expressionTerm (a condition four).
    grammar->SetRulesPerBracketLevel(5);
    return grammar;
}

// --- second pass: syntax-tree nodes from the replayed way --------------------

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
    TvxRuleReader r(AParser, ANode);
    // Parts keep the operator's name, not its text as written; the first
    // part keeps the default "Union".
    TvxOwned<TSQLSubQueryExpression> first = r.Node<TSQLSubQueryExpression>();
    first->SetAll(false);
    ATarget->Add(first.release());
    while (r.Taken()) {
        QString op;
        switch (r.Decision()) {
        case G::queryExpression::kEXCEPT: op = QStringLiteral("Except"); break;
        case G::queryExpression::kINTERSECT: op = QStringLiteral("Intersect"); break;
        default: op = QStringLiteral("Union"); break;
        }
        r.Token();
        const bool all = r.Taken();
        if (all)
            r.Token();
        TvxOwned<TSQLSubQueryExpression> part = r.Node<TSQLSubQueryExpression>();
        part->SetUnionOperator(op);
        part->SetAll(all);
        ATarget->Add(part.release());
    }
}

void FillSelectClause(TvxGrammarParser &AParser, const TvxConcreteNode &ANode, TSQLSubQuerySelectExpression *ATarget)
{
    TvxRuleReader r(AParser, ANode);
    r.Token(); // SELECT
    switch (r.Decision()) {
    case G::selectClause::kALL:
        r.Token();
        ATarget->SelectMode.Set(r.New<TSQLSubQuerySelectModeAll>().release());
        break;
    case G::selectClause::kDISTINCT:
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
    TvxRuleReader r(AParser, ANode);
    r.Decision(); // identifier or string literal
    ATarget->Alias.Set(r.Node<TastToken>().release());
}

void FillTableSource(TvxGrammarParser &AParser, const TvxConcreteNode &ANode, TSQLFromGroup *ATarget)
{
    TvxRuleReader r(AParser, ANode);
    ATarget->Add(r.Node<TSQLFromSource>().release());
    while (r.Taken())
        ATarget->Add(r.Node<TSQLFromSource>().release());
}

// "(" number ")" into a type's token list.
void AddBracketedNumber(TvxRuleReader &r, TastNodeWithList *AList)
{
    r.Token();
    AList->AddSymbol(QStringLiteral("("), false, kNewLine);
    AList->AddNumber(r.TokenText(), false, kNewLine);
    r.Token();
    AList->AddSymbol(QStringLiteral(")"), false, kNewLine);
}

void FillStartField(TvxGrammarParser &AParser, const TvxConcreteNode &ANode, TastNodeWithList *AList)
{
    TvxRuleReader r(AParser, ANode);
    AList->Add(r.Node<TastTokenKeyword>().release());
    if (r.Taken())
        AddBracketedNumber(r, AList);
}

void FillEndField(TvxGrammarParser &AParser, const TvxConcreteNode &ANode, TastNodeWithList *AList)
{
    TvxRuleReader r(AParser, ANode);
    if (r.Decision() == G::endField::kNonSecondDatetimeField) {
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
    TvxRuleReader r(AParser, ANode);
    if (r.Decision() == G::singleDatetimeField::kNonSecondDatetimeField) {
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
    TvxRuleReader r(AParser, ANode);
    TvxOwned<T> name = r.New<T>();
    for (const TvxConcreteNode::TItem &item : ANode.Items()) {
        if (item.IsToken())
            continue;
        TvxOwned<TastNode> part(AParser.Build(*item.Node));
        name->Insert(0, part.release());
    }
    return name.release();
}

TastNode *BuildSelectStatementLike(TvxGrammarParser &AParser, const TvxConcreteNode &ANode, bool ASemicolons)
{
    TvxRuleReader r(AParser, ANode);
    TvxOwned<TSQLSubSelectStatement> st = ASemicolons ? TvxOwned<TSQLSubSelectStatement>(r.New<TSQLSelectStatement>())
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
    TvxRuleReader r(AParser, ANode);
    TvxOwned<TSQLExpressionItem> left = r.Node<TSQLExpressionItem>();
    while (r.Taken()) {
        r.Decision(); // which operator
        TvxOwned<TSQLOperator> op = r.New<TSQLOperator>(r.TokenText());
        TvxOwned<TSQLExpressionOperatorBinary> bin = r.New<TSQLExpressionOperatorBinary>();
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
    TvxRuleReader r(AParser, ANode);
    TvxOwned<TSQLExpressionItem> first = r.Node<TSQLExpressionItem>();
    if (!r.Taken())
        return first.release();
    TvxOwned<TCollection> chain = r.New<TCollection>();
    chain->Add(first.release());
    do {
        r.Token();
        chain->Add(r.Node<TSQLExpressionItem>().release());
    } while (r.Taken());
    return chain.release();
}

// "{" ... "}" of the ODBC escapes: a node list expression around a token list.
TvxOwned<TSQLExpressionNodesList> NewEscape(TvxRuleReader &r, TvxOwned<TastNodeWithList> &AList)
{
    TvxOwned<TSQLExpressionNodesList> node = r.New<TSQLExpressionNodesList>();
    AList = r.New<TastNodeWithList>();
    r.Token();
    AList->AddSymbol(QStringLiteral("{"), false, kNewLine);
    return node;
}

TastNode *CloseEscape(TvxRuleReader &r, TvxOwned<TSQLExpressionNodesList> ANode, TvxOwned<TastNodeWithList> AList)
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
        TvxRuleReader r(p, n);
        r.Node<TSQLSelectStatement>(); // built and dropped
        return nullptr;
    });
    reg("selectStatement", [](P &p, const N &n) { return BuildSelectStatementLike(p, n, true); });
    reg("subSelectStatement", [](P &p, const N &n) { return BuildSelectStatementLike(p, n, false); });
    reg("queryExpression", [](P &p, const N &n) -> TastNode * {
        TvxOwned<TSQLSubQueryExpressions> group(TSQLSubQueryExpressions::Create(p.SQLContext()));
        FillQueryExpression(p, n, group.get());
        return group.release();
    });
    reg("subQueryExpression", [](P &p, const N &n) -> TastNode * {
        TvxRuleReader r(p, n);
        if (r.Decision() == G::subQueryExpression::kQuerySpecification)
            return r.Node<TSQLSubQuerySelectExpression>().release();
        r.Token(); // (
        TvxOwned<TSQLSubQueryExpressions> group = r.New<TSQLSubQueryExpressions>();
        FillQueryExpression(p, r.Sub(), group.get());
        r.Token(); // )
        return group.release();
    });
    reg("querySpecification", [](P &p, const N &n) -> TastNode * {
        TvxRuleReader r(p, n);
        TvxOwned<TSQLSubQuerySelectExpression> q = r.New<TSQLSubQuerySelectExpression>();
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
        TvxOwned<TSQLSubQuerySelectExpression> q(TSQLSubQuerySelectExpression::Create(p.SQLContext()));
        FillSelectClause(p, n, q.get());
        return q.release();
    });
    reg("selectList", [](P &p, const N &n) -> TastNode * {
        TvxRuleReader r(p, n);
        TvxOwned<TSQLSelectItems> list = r.New<TSQLSelectItems>();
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
        TvxRuleReader r(p, n);
        switch (r.Decision()) {
        case G::selectItem::kStar:
            r.Token(); // *
            return r.New<TSQLSelectItemAllColumns>().release();
        case G::selectItem::kAliasExpression: {
            TvxOwned<TSQLAliasEqualsExpression> alias = r.New<TSQLAliasEqualsExpression>();
            FillAliasExpression(p, r.Sub(), alias.get());
            r.Token(); // =
            TvxOwned<TSQLSelectItemExpression> item = r.New<TSQLSelectItemExpression>();
            item->Expression.Set(r.Node<TSQLExpressionItem>().release());
            item->Alias.Set(alias.release());
            return item.release();
        }
        case G::selectItem::kDbObject: {
            TvxOwned<TSQLSelectItemAllTableColumns> item = r.New<TSQLSelectItemAllTableColumns>();
            item->DatabaseObject.Set(r.Node<TSQLDatabaseObject>().release());
            r.Token(); // .*
            return item.release();
        }
        case G::selectItem::kExpression: {
            TvxOwned<TSQLSelectItemExpression> item = r.New<TSQLSelectItemExpression>();
            item->Expression.Set(r.Node<TSQLExpressionItem>().release());
            if (r.Taken()) {
                const bool as = r.Taken();
                if (as)
                    r.Token();
                TvxOwned<TSQLAliasExpressionAlias> alias = r.New<TSQLAliasExpressionAlias>();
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
        TvxOwned<TSQLAliasExpressionAlias> alias(TSQLAliasExpressionAlias::Create(p.SQLContext()));
        FillAliasExpression(p, n, alias.get());
        return alias.release();
    });
    reg("orderByClause", [](P &p, const N &n) -> TastNode * {
        TvxRuleReader r(p, n);
        TvxOwned<TSQLOrderByClause> clause = r.New<TSQLOrderByClause>();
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
        TvxRuleReader r(p, n);
        TvxOwned<TSQLOrderByItem> item = r.New<TSQLOrderByItem>();
        item->Expression.Set(r.Node<TSQLExpressionItem>().release());
        if (r.Taken()) {
            if (r.Decision() == G::orderByItem::kDESC)
                item->Sort = obDesc;
            r.Token();
        }
        return item.release();
    });
    reg("groupByList", [](P &p, const N &n) -> TastNode * {
        TvxRuleReader r(p, n);
        TvxOwned<TSQLGroupByList> list = r.New<TSQLGroupByList>();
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
        TvxRuleReader r(p, n);
        TvxOwned<TSQLFromClause> clause = r.New<TSQLFromClause>();
        r.Token(); // FROM
        if (r.Taken())
            FillTableSource(p, r.Sub(), clause.get());
        return clause.release();
    });
    reg("tableSource", [](P &p, const N &n) -> TastNode * {
        TvxOwned<TSQLFromGroup> group(TSQLFromGroup::Create(p.SQLContext()));
        FillTableSource(p, n, group.get());
        return group.release();
    });
    reg("subTableSource", [](P &p, const N &n) -> TastNode * {
        TvxRuleReader r(p, n);
        switch (r.Decision()) {
        case G::subTableSource::kLParen: {
            r.Token(); // (
            if (r.Decision() == G::subTableSource::kSubSelectStatement) {
                TvxOwned<TSQLFromQuery> query = r.New<TSQLFromQuery>();
                query->SubQuery.Set(r.Node<TSQLSubSelectStatement>().release());
                r.Token(); // )
                if (r.Taken())
                    query->Alias.Set(r.Node<TSQLAliasObjectAlias>().release());
                return query.release();
            }
            TvxOwned<TSQLFromGroup> group = r.New<TSQLFromGroup>();
            FillTableSource(p, r.Sub(), group.get());
            r.Token(); // )
            return group.release();
        }
        case G::subTableSource::kFunction: {
            TvxOwned<TSQLFromFunction> function = r.New<TSQLFromFunction>();
            function->Name.Set(r.Node<TSQLDatabaseObject>().release());
            r.Token(); // (
            function->Params.Set(r.Node<TSQLExpressionsList>().release());
            r.Token(); // )
            if (r.Taken())
                function->Alias.Set(r.Node<TSQLAliasObjectAlias>().release());
            return function.release();
        }
        case G::subTableSource::kObject: {
            TvxOwned<TSQLFromObject> object = r.New<TSQLFromObject>();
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
        TvxRuleReader r(p, n);
        switch (r.Decision()) {
        case G::joinedTable::kComma:
            r.Token(); // ,
            return r.Node<TSQLFromSource>().release();
        case G::joinedTable::kCROSS: {
            r.Token(); // CROSS
            r.Token(); // JOIN
            TvxOwned<TSQLFromSource> source = r.Node<TSQLFromSource>();
            source->JoinKind.Set(r.New<TSQLJoinKindCross>().release());
            return source.release();
        }
        case G::joinedTable::kQualified: {
            TvxOwned<TSQLJoinKind> kind;
            if (r.Decision() == G::joinedTable::kKind) {
                if (r.Decision() == G::joinedTable::kINNER) {
                    r.Token(); // INNER
                    kind = r.New<TSQLJoinKindInner>();
                } else {
                    TvxOwned<TSQLJoinKindOuter> outer;
                    switch (r.Decision()) {
                    case G::joinedTable::kLEFT: outer = r.New<TSQLJoinKindLeft>(); break;
                    case G::joinedTable::kRIGHT: outer = r.New<TSQLJoinKindRight>(); break;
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
            TvxOwned<TSQLFromSource> source = r.Node<TSQLFromSource>();
            if (r.Taken()) {
                TvxOwned<TSQLFromGroup> group = r.New<TSQLFromGroup>();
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
        TvxRuleReader r(p, n);
        TvxOwned<TSQLAliasObjectAlias> alias = r.New<TSQLAliasObjectAlias>();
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
        TvxRuleReader r(p, n);
        const int alternative = r.Decision();
        const TvxToken *token = nullptr;
        QString text;
        bool caseSensitive = false;
        if (alternative == G::identifier::kKeywordAsIdentifier) {
            const N &keyword = r.Sub(); // keywordAsIdentifier
            token = keyword.Token(0);
            text = token->val();
        } else {
            token = r.Token();
            text = token->val();
            if (alternative != G::identifier::kIdentifier) {
                text = Unquote(text);
                caseSensitive = true;
            }
        }
        TvxOwned<TastTokenIdentifier> id = r.New<TastTokenIdentifier>(text, caseSensitive);
        id->SetPosition(token->pos());
        return id.release();
    });
    // keywordAsIdentifier makes nothing: identifier reads its keyword.
    reg("keywordAsIdentifier", [](P &, const N &) -> TastNode * { return nullptr; });
    reg("stringLiteral", [](P &p, const N &n) -> TastNode * {
        TvxRuleReader r(p, n);
        return r.New<TastTokenString>(r.TokenText()).release();
    });
    reg("functionParametersList", [](P &p, const N &n) -> TastNode * {
        TvxRuleReader r(p, n);
        TvxOwned<TSQLExpressionsList> list = r.New<TSQLExpressionsList>();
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
        TvxRuleReader r(p, n);
        TvxOwned<TSQLExpressionsList> list = r.New<TSQLExpressionsList>();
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
        TvxRuleReader r(p, n);
        if (r.Decision() == G::expressionNot::kExpressionLogicalTerm)
            return r.Node<TSQLExpressionItem>().release();
        r.Token(); // NOT
        TvxOwned<TSQLExpressionNot> node = r.New<TSQLExpressionNot>();
        node->LExpression.Set(r.Node<TSQLExpressionItem>().release());
        return node.release();
    });
    reg("expressionLogicalTerm", [](P &p, const N &n) -> TastNode * {
        TvxRuleReader r(p, n);
        switch (r.Decision()) {
        case G::expressionLogicalTerm::kLParen: {
            r.Token(); // (
            TvxOwned<TSQLExpressionBrackets> brackets = r.New<TSQLExpressionBrackets>();
            brackets->LExpression.Set(r.Node<TSQLExpressionItem>().release());
            r.Token(); // )
            return brackets.release();
        }
        case G::expressionLogicalTerm::kPredicate:
            break;
        case G::expressionLogicalTerm::kEXISTS: {
            r.Token(); // EXISTS
            r.Token(); // (
            TvxOwned<TSQLExpressionExists> exists = r.New<TSQLExpressionExists>();
            exists->SubQuery.Set(r.Node<TSQLSubSelectStatement>().release());
            r.Token(); // )
            return exists.release();
        }
        case G::expressionLogicalTerm::kExpressionParameter:
            return r.Node<TSQLExpressionItem>().release();
        default:
            return nullptr;
        }
        // A predicate; its left operand may be left out (criteria of a column).
        TvxOwned<TSQLExpressionItem> left;
        if (r.Decision() == G::expressionLogicalTerm::kLeftOperand)
            left = r.Node<TSQLExpressionItem>();
        switch (r.Decision()) {
        case G::expressionLogicalTerm::kEqual: {
            r.Token(); // =
            const bool isTrue = r.Decision() == G::expressionLogicalTerm::kTRUE;
            r.Token(); // TRUE or FALSE
            TvxOwned<TSQLExpressionConstant> constant = r.New<TSQLExpressionConstant>();
            constant->AddKeyword(isTrue ? QStringLiteral("True") : QStringLiteral("False"), false, kNewLine);
            TvxOwned<TSQLExpressionOperatorBinary> bin = r.New<TSQLExpressionOperatorBinary>();
            bin->LExpression.Set(left.release());
            bin->OperatorObj.Set(r.New<TSQLOperator>(QStringLiteral("=")).release());
            bin->RExpression.Set(constant.release());
            return bin.release();
        }
        case G::expressionLogicalTerm::kComparisonOperator: {
            TvxOwned<TSQLOperator> op = r.Node<TSQLOperator>();
            TvxOwned<TSQLExpressionOperatorBinary> bin = r.New<TSQLExpressionOperatorBinary>();
            bin->LExpression.Set(left.release());
            bin->OperatorObj.Set(op.release());
            r.Decision(); // expression or comparison with a set
            bin->RExpression.Set(r.Node<TSQLExpressionItem>().release());
            return bin.release();
        }
        case G::expressionLogicalTerm::kIS: {
            r.Token(); // IS
            TvxOwned<TSQLExpressionIsNull> isNull = r.New<TSQLExpressionIsNull>();
            isNull->LExpression.Set(left.release());
            isNull->HaveNot = r.Taken();
            if (isNull->HaveNot)
                r.Token();
            r.Token(); // NULL
            return isNull.release();
        }
        case G::expressionLogicalTerm::kLike: {
            TvxOwned<TSQLExpressionLikeTemplate> like = r.New<TSQLExpressionLikeTemplate>();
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
        case G::expressionLogicalTerm::kBetween: {
            TvxOwned<TSQLExpressionBetween> between = r.New<TSQLExpressionBetween>();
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
        case G::expressionLogicalTerm::kIn: {
            const bool haveNot = r.Taken();
            if (haveNot)
                r.Token();
            r.Token(); // IN
            r.Token(); // (
            TvxOwned<TSQLExpressionIn> in;
            if (r.Decision() == G::expressionLogicalTerm::kSubSelectStatement) {
                TvxOwned<TSQLExpressionInSubQuery> sub = r.New<TSQLExpressionInSubQuery>();
                sub->SubQuery.Set(r.Node<TSQLSubSelectStatement>().release());
                in = std::move(sub);
            } else {
                TvxOwned<TSQLExpressionInSet> set = r.New<TSQLExpressionInSet>();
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
        TvxRuleReader r(p, n);
        r.Decision();
        return r.New<TSQLOperator>(r.TokenText()).release();
    });
    reg("expressionCompWithSet", [](P &p, const N &n) -> TastNode * {
        TvxRuleReader r(p, n);
        TvxOwned<TSQLExpressionCompWithSubQuery> comp = r.New<TSQLExpressionCompWithSubQuery>();
        switch (r.Decision()) {
        case G::expressionCompWithSet::kALL: comp->CompareType = cwsAll; break;
        case G::expressionCompWithSet::kSOME: comp->CompareType = cwsSome; break;
        default: comp->CompareType = cwsAny; break;
        }
        r.Token(); // ALL, SOME or ANY
        r.Token(); // (
        comp->SubQuery.Set(r.Node<TSQLSubSelectStatement>().release());
        r.Token(); // )
        return comp.release();
    });
    reg("expressionParameter", [](P &p, const N &n) -> TastNode * {
        TvxRuleReader r(p, n);
        const int alternative = r.Decision();
        const QString symbol = alternative == G::expressionParameter::kColonParameter ? QStringLiteral(":")
                               : alternative == G::expressionParameter::kAtParameter ? QStringLiteral("@")
                                                                                      : QStringLiteral("?");
        const QString text = r.TokenText();
        TvxOwned<TSQLExpressionParameter> param = r.New<TSQLExpressionParameter>();
        param->Symbol.Set(r.New<TastTokenSymbol>(symbol).release());
        if (text.size() > 1)
            param->Name.Set(r.New<TastToken>(text.mid(1)).release());
        return param.release();
    });
    reg("expressionAdd", BuildBinaryChain);
    reg("expressionFactor", BuildBinaryChain);
    reg("expression", [](P &p, const N &n) -> TastNode * {
        TvxRuleReader r(p, n);
        return r.Node<TSQLExpressionItem>().release();
    });
    reg("expressionUnary", [](P &p, const N &n) -> TastNode * {
        TvxRuleReader r(p, n);
        if (r.Decision() == G::expressionUnary::kExpressionTerm)
            return r.Node<TSQLExpressionItem>().release();
        r.Decision(); // which operator
        TvxOwned<TSQLExpressionOperatorPrefix> prefix = r.New<TSQLExpressionOperatorPrefix>(r.TokenText());
        prefix->LExpression.Set(r.Node<TSQLExpressionItem>().release());
        return prefix.release();
    });
    reg("expressionTerm", [](P &p, const N &n) -> TastNode * {
        TvxRuleReader r(p, n);
        switch (r.Decision()) {
        case G::expressionTerm::kBrackets: {
            r.Token(); // (
            TvxOwned<TSQLExpressionBrackets> brackets = r.New<TSQLExpressionBrackets>();
            brackets->LExpression.Set(r.Node<TSQLExpressionItem>().release());
            r.Token(); // )
            return brackets.release();
        }
        case G::expressionTerm::kDbColumn: {
            TvxOwned<TSQLExpressionColumn> column = r.New<TSQLExpressionColumn>();
            column->Column.Set(r.Node<TSQLObjectColumn>().release());
            return column.release();
        }
        case G::expressionTerm::kSubQuery: {
            r.Token(); // (
            TvxOwned<TSQLExpressionSelect> select = r.New<TSQLExpressionSelect>();
            select->SubQuery.Set(r.Node<TSQLSubSelectStatement>().release());
            r.Token(); // )
            return select.release();
        }
        default:
            return r.Node<TSQLExpressionItem>().release();
        }
    });
    reg("constant", [](P &p, const N &n) -> TastNode * {
        TvxRuleReader r(p, n);
        TvxOwned<TSQLExpressionConstant> constant = r.New<TSQLExpressionConstant>();
        static const char *const keywords[] = {"Current_Date", "Current_Time", "Current_TimeStamp",
                                               "Current_User", "Session_User", "System_User"};
        static_assert(G::constant::kSYSTEM_USER - G::constant::kCURRENT_DATE + 1 == std::size(keywords));
        const int alternative = r.Decision();
        switch (alternative) {
        case G::constant::kInteger:
        case G::constant::kReal:
        case G::constant::kHexNumber:
            constant->AddNumber(r.TokenText(), false, kNewLine);
            break;
        case G::constant::kNULL:
            r.Token();
            constant->AddKeyword(QStringLiteral("Null"), false, kNewLine);
            break;
        case G::constant::kStringLiteral:
            constant->AddNode(r.Node<TastTokenString>().release(), false, kNewLine);
            break;
        default:
            r.Token();
            constant->AddKeyword(QString::fromLatin1(keywords[qBound(G::constant::kCURRENT_DATE, alternative, G::constant::kSYSTEM_USER) - G::constant::kCURRENT_DATE]), false, kNewLine);
            break;
        }
        return constant.release();
    });
    reg("SQLFunction", [](P &p, const N &n) -> TastNode * {
        TvxRuleReader r(p, n);
        r.Decision(); // built-in or qualified name
        TvxOwned<TSQLQualifiedName> name = r.Node<TSQLQualifiedName>();
        r.Token(); // (
        TastNode *result = nullptr;
        if (r.Decision() == G::SQLFunction::kStar) {
            r.Token(); // *
            TvxOwned<TSQLExpressionAggregate> aggregate = r.New<TSQLExpressionAggregate>();
            aggregate->Name.Set(name.release());
            result = aggregate.release();
        } else {
            bool distinct = false;
            if (r.Taken()) {
                distinct = r.Decision() == G::SQLFunction::kDISTINCT;
                r.Token(); // ALL or DISTINCT
            }
            TvxOwned<TSQLExpressionsList> params = r.Node<TSQLExpressionsList>();
            if (IsAggregateName(p.SQLContext(), name.get())) {
                TvxOwned<TSQLExpressionAggregate> aggregate = r.New<TSQLExpressionAggregate>();
                aggregate->Name.Set(name.release());
                aggregate->Params.Set(params.release());
                aggregate->Prefix = distinct ? ppDistinct : ppAll;
                result = aggregate.release();
            } else {
                TvxOwned<TSQLExpressionFunction> function = r.New<TSQLExpressionFunction>();
                function->Name.Set(name.release());
                function->Params.Set(params.release());
                result = function.release();
            }
        }
        r.Token(); // )
        return result;
    });
    reg("SubstringFunction", [](P &p, const N &n) -> TastNode * {
        TvxRuleReader r(p, n);
        r.Token(); // SUBSTRING
        r.Token(); // (
        TvxOwned<TSQLExpressionFunctionSubString> function = r.New<TSQLExpressionFunctionSubString>();
        TvxOwned<TSQLExpressionsList> params = r.New<TSQLExpressionsList>();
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
        TvxRuleReader r(p, n);
        r.Token(); // CASE
        TvxOwned<TSQLExpressionCaseFunction> node = r.New<TSQLExpressionCaseFunction>();
        if (r.Decision() == G::caseFunction::kExpression)
            node->Value.Set(r.Node<TSQLExpressionItem>().release());
        do {
            r.Token(); // WHEN
            TvxOwned<TSQLExpressionItem> test = r.Node<TSQLExpressionItem>();
            r.Token(); // THEN
            TvxOwned<TSQLExpressionItem> result = r.Node<TSQLExpressionItem>();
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
        TvxRuleReader r(p, n);
        r.Token(); // CAST
        r.Token(); // (
        TvxOwned<TSQLExpressionCast> cast = r.New<TSQLExpressionCast>();
        cast->LExpression.Set(r.Node<TSQLExpressionItem>().release());
        r.Token(); // AS
        cast->CastToType.Set(r.Node<TSQLType>().release());
        r.Token(); // )
        return cast.release();
    });
    reg("odbcDateTime", [](P &p, const N &n) -> TastNode * {
        TvxRuleReader r(p, n);
        TvxOwned<TastNodeWithList> list;
        TvxOwned<TSQLExpressionNodesList> node = NewEscape(r, list);
        const int kind = r.Decision();
        list->AddBuiltin(kind == G::odbcDateTime::kD   ? QStringLiteral("d")
                         : kind == G::odbcDateTime::kT ? QStringLiteral("t")
                                                       : QStringLiteral("ts"),
                         false, kNewLine);
        r.Token();
        list->AddSpace(kNewLine);
        list->AddString(r.TokenText(), false, kNewLine);
        return CloseEscape(r, std::move(node), std::move(list));
    });
    reg("odbcGuid", [](P &p, const N &n) -> TastNode * {
        TvxRuleReader r(p, n);
        TvxOwned<TastNodeWithList> list;
        TvxOwned<TSQLExpressionNodesList> node = NewEscape(r, list);
        r.Token(); // GUID
        list->AddBuiltin(QStringLiteral("GUID"), false, kNewLine);
        list->AddSpace(kNewLine);
        list->AddString(r.TokenText(), false, kNewLine);
        return CloseEscape(r, std::move(node), std::move(list));
    });
    reg("odbcStoredProcCall", [](P &p, const N &n) -> TastNode * {
        TvxRuleReader r(p, n);
        TvxOwned<TastNodeWithList> list;
        TvxOwned<TSQLExpressionNodesList> node = NewEscape(r, list);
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
        TvxRuleReader r(p, n);
        TvxOwned<TastNodeWithList> list;
        TvxOwned<TSQLExpressionNodesList> node = NewEscape(r, list);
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
        // One name per alternative, in the grammar's order (UNIVERSAL.choices holds it).
        static_assert(std::size(names) == G::builtInFunctionName::kCOALESCE + 1);
        TvxRuleReader r(p, n);
        const int alternative = r.Decision();
        VX_ASSERT(alternative >= 0 && alternative < static_cast<int>(std::size(names)));
        r.Token();
        TvxOwned<TSQLQualifiedName> name = r.New<TSQLQualifiedName>();
        name->AddBuiltin(QString::fromLatin1(names[alternative]), false, kNewLine);
        return name.release();
    });
    reg("SQLTypeUser", [](P &p, const N &n) -> TastNode * {
        TvxRuleReader r(p, n);
        TvxOwned<TSQLTypeUser> type = r.New<TSQLTypeUser>();
        type->TypeName.Set(r.Node<TSQLQualifiedName>().release());
        return type.release();
    });
    reg("SQLType", [](P &p, const N &n) -> TastNode * {
        TvxRuleReader r(p, n);
        if (r.Decision() == G::SQLType::kSQLTypeUser)
            return r.Node<TSQLType>().release();
        TvxOwned<TSQLTypeStandard> type = r.New<TSQLTypeStandard>();
        TvxOwned<TastNodeWithList> list = r.New<TastNodeWithList>();
        auto keyword = [&list](const char *AText, bool ASpaceBefore = false) {
            list->AddKeyword(QString::fromLatin1(AText), ASpaceBefore, kNewLine);
        };
        switch (r.Decision()) {
        case G::SQLType::kPlain: {
            static const char *const names[] = {"Int", "Integer", "SmallInt", "Real", nullptr, "Date"};
            static_assert(G::SQLType::kDATE - G::SQLType::kINT + 1 == std::size(names));
            const int which = r.Decision();
            r.Token();
            if (which == G::SQLType::kDOUBLE) {
                r.Token(); // PRECISION
                keyword("Double");
                keyword("Precision", true);
            } else {
                keyword(names[qBound(G::SQLType::kINT, which, G::SQLType::kDATE) - G::SQLType::kINT]);
            }
            break;
        }
        case G::SQLType::kSized: {
            switch (r.Decision()) {
            case G::SQLType::kCharacters:
                if (r.Taken()) {
                    r.Token(); // NATIONAL
                    keyword("National");
                    list->AddSpace(kNewLine);
                }
                keyword(r.Decision() == G::SQLType::kCHAR ? "Char" : "Character");
                r.Token();
                if (r.Taken()) {
                    r.Token();
                    keyword("Varying", true);
                }
                break;
            case G::SQLType::kVARCHAR:
                r.Token();
                keyword("VarChar");
                break;
            case G::SQLType::kNCHAR:
            case G::SQLType::kBIT:
                r.Token(); // NCHAR or BIT
                keyword(r.LastDecision() == G::SQLType::kNCHAR ? "NChar" : "Bit");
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
        case G::SQLType::kDecimal: {
            static const char *const names[] = {"Decimal", "Dec", "Numeric"};
            static_assert(G::SQLType::kNUMERIC - G::SQLType::kDECIMAL + 1 == std::size(names));
            keyword(names[qBound(G::SQLType::kDECIMAL, r.Decision(), G::SQLType::kNUMERIC) - G::SQLType::kDECIMAL]);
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
        case G::SQLType::kTime: {
            keyword(r.Decision() == G::SQLType::kTIME ? "Time" : "TimeStamp");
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
        case G::SQLType::kINTERVAL: {
            r.Token(); // INTERVAL
            keyword("Interval");
            list->AddSpace(kNewLine);
            if (r.Decision() == G::SQLType::kStartField) {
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
        static_assert(G::nonSecondDatetimeField::kYEAR == 0 && G::nonSecondDatetimeField::kMINUTE == 4);
        TvxRuleReader r(p, n);
        const int alternative = qBound(0, r.Decision(), 4);
        r.Token();
        return r.New<TastTokenKeyword>(QString::fromLatin1(names[alternative])).release();
    });
    reg("startField", [](P &p, const N &n) -> TastNode * {
        TvxOwned<TastNodeWithList> list(TastNodeWithList::Create(p.SQLContext()));
        FillStartField(p, n, list.get());
        return list.release();
    });
    reg("endField", [](P &p, const N &n) -> TastNode * {
        TvxOwned<TastNodeWithList> list(TastNodeWithList::Create(p.SQLContext()));
        FillEndField(p, n, list.get());
        return list.release();
    });
    reg("singleDatetimeField", [](P &p, const N &n) -> TastNode * {
        TvxOwned<TastNodeWithList> list(TastNodeWithList::Create(p.SQLContext()));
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
