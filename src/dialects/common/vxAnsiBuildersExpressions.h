#pragma once
// Shared rule builders: names, literals, operators and functions (see
// vxAnsiBuilders.h).

#include "dialects/common/vxAnsiBuilders.h"

#include "core/vxSQLContext.h"
#include "dialects/common/vxQuantifiedCalls.h"

#include <iterator>

namespace AnsiBuilders {

// "{" of an ODBC escape: a node-list expression around a new token list.
TvxOwned<TSQLExpressionNodesList> NewEscape(TvxRuleReader &r, TvxOwned<TastNodeWithList> &AList);
// "}" of an ODBC escape: the list goes into the node.
TvxOwned<TastNode> CloseEscape(TvxRuleReader &r, TvxOwned<TSQLExpressionNodesList> ANode, TvxOwned<TastNodeWithList> AList);
// "{" GUID *string* "}"
TvxOwned<TastNode> BuildOdbcGuid(TvxGrammarParser &AParser, const TvxConcreteNode &ANode);
// "{" FN `SQLFunction` "}"
TvxOwned<TastNode> BuildOdbcFunCall(TvxGrammarParser &AParser, const TvxConcreteNode &ANode);

// An identifier, a quoted identifier (case-sensitive, unquoted) or a keyword
// that may stand as a name; grammars differ in their quoting styles, all of
// them between kIdentifier and kKeywordAsIdentifier.
template <class G>
TvxOwned<TastNode> BuildIdentifier(TvxGrammarParser &p, const TvxConcreteNode &n)
{
    TvxRuleReader r(p, n);
    const int alternative = r.Decision();
    const TvxToken *token = nullptr;
    const QString *text = nullptr; // shared: copied by the new node at once
    bool caseSensitive = false;
    if (alternative == G::identifier::kKeywordAsIdentifier) {
        TvxRuleReader keyword(p, r.Sub()); // keywordAsIdentifier: one keyword
        token = keyword.Token();
        text = &SharedTokenText(token);
    } else {
        token = r.Token();
        if (alternative != G::identifier::kIdentifier) {
            text = &SharedUnquotedText(token);
            caseSensitive = true;
        } else {
            text = &SharedTokenText(token);
        }
    }
    TvxOwned<TastTokenIdentifier> id = r.New<TastTokenIdentifier>(*text, caseSensitive);
    id->SetPosition(token->pos());
    return id;
}

template <class G>
TvxOwned<TastNode> BuildExpressionUnary(TvxGrammarParser &p, const TvxConcreteNode &n)
{
    static_assert(HasShape(G::expressionUnary::Shape, "( kPrefix ( kMinus | kPlus | kTilde ) | kExpressionTerm )"));
    TvxRuleReader r(p, n);
    if (r.Decision() == G::expressionUnary::kExpressionTerm)
        return r.Node<TSQLExpressionItem>();
    r.Decision(); // which operator
    TvxOwned<TSQLExpressionOperatorPrefix> prefix = r.New<TSQLExpressionOperatorPrefix>(OperatorText(r.Token()));
    prefix->LExpression.Set(r.Node<TSQLExpressionItem>());
    return prefix;
}

// The alternatives that build a node of their own here (brackets, a column,
// a sub-query); every other one is its sub-rule's node, in whatever order
// the grammar lists them.
template <class G>
TvxOwned<TastNode> BuildExpressionTerm(TvxGrammarParser &p, const TvxConcreteNode &n)
{
    TvxRuleReader r(p, n);
    switch (r.Decision()) {
    case G::expressionTerm::kBrackets: {
        r.Token(); // (
        TvxOwned<TSQLExpressionBrackets> brackets = r.New<TSQLExpressionBrackets>();
        brackets->LExpression.Set(r.Node<TSQLExpressionItem>());
        r.Token(); // )
        return brackets;
    }
    case G::expressionTerm::kDbColumn: {
        TvxOwned<TSQLExpressionColumn> column = r.New<TSQLExpressionColumn>();
        column->Column.Set(r.Node<TSQLObjectColumn>());
        return column;
    }
    case G::expressionTerm::kSubQuery: {
        r.Token(); // (
        TvxOwned<TSQLExpressionSelect> select = r.New<TSQLExpressionSelect>();
        select->SubQuery.Set(r.Node<TSQLSubSelectStatement>());
        r.Token(); // )
        return select;
    }
    default:
        return r.Node<TSQLExpressionItem>();
    }
}

// Numbers, NULL, strings, the CURRENT_... values and, where the grammar has
// them, DATE, TIME and TIMESTAMP literals ("Date '2001-01-01'").
template <class G>
TvxOwned<TastNode> BuildConstant(TvxGrammarParser &p, const TvxConcreteNode &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLExpressionConstant> constant = r.New<TSQLExpressionConstant>();
    static const char *const keywords[] = {"Current_Date", "Current_Time", "Current_TimeStamp",
                                           "Current_User", "Session_User", "System_User"};
    // The first CURRENT_... alternative, and its place in the list above
    // (grammars without CURRENT_DATE and CURRENT_TIME start at CURRENT_TIMESTAMP).
    constexpr bool allDates = requires { G::constant::kCURRENT_DATE; };
    constexpr int firstWord = [] {
        if constexpr (allDates)
            return G::constant::kCURRENT_DATE;
        else
            return G::constant::kCURRENT_TIMESTAMP;
    }();
    constexpr int skipped = allDates ? 0 : 2;
    static_assert(G::constant::kSYSTEM_USER - firstWord + 1 + skipped == std::size(keywords));
    const int alternative = r.Decision();
    if constexpr (requires { G::constant::kDATE; }) {
        static const char *const types[] = {"Date", "Time", "Timestamp"};
        static_assert(G::constant::kTIMESTAMP - G::constant::kDATE + 1 == std::size(types));
        if (alternative >= G::constant::kDATE && alternative <= G::constant::kTIMESTAMP) {
            r.Token();
            constant->AddKeyword(QString::fromLatin1(types[alternative - G::constant::kDATE]), false, kNewLine);
            constant->AddSpace(kNewLine);
            constant->AddNode(r.Node<TastTokenString>(), false, kNewLine);
            return constant;
        }
    }
    switch (alternative) {
    case G::constant::kInteger:
    case G::constant::kReal:
    case G::constant::kHexNumber:
        constant->AddNumber(SharedTokenText(r.Token()), false, kNewLine);
        break;
    case G::constant::kNULL:
        r.Token();
        constant->AddKeyword(QStringLiteral("Null"), false, kNewLine);
        break;
    case G::constant::kStringLiteral:
        constant->AddNode(r.Node<TastTokenString>(), false, kNewLine);
        break;
    default:
        r.Token();
        constant->AddKeyword(
            QString::fromLatin1(keywords[qBound(firstWord, alternative, int(G::constant::kSYSTEM_USER)) - firstWord + skipped]),
            false, kNewLine);
        break;
    }
    return constant;
}

// [ `expression` { "," `expression` } ]; where the grammar lets the first
// parameter be a condition, ( `expression` | `expressionLogical` ) first.
template <class G>
TvxOwned<TastNode> BuildFunctionParametersList(TvxGrammarParser &AParser, const TvxConcreteNode &ANode)
{
    constexpr bool logicalFirst = HasShape(G::functionParametersList::Shape, "[ ( kExpression | kExpressionLogical ) { } ]");
    static_assert(logicalFirst || HasShape(G::functionParametersList::Shape, "[ { } ]"));
    TvxRuleReader r(AParser, ANode);
    TvxOwned<TSQLExpressionsList> list = r.New<TSQLExpressionsList>();
    if (r.Taken()) {
        if constexpr (logicalFirst)
            r.Decision(); // expression or logical expression
        list->Add(r.Node<TSQLExpressionItem>());
        while (r.Taken()) {
            r.Token(); // ,
            list->Add(r.Node<TSQLExpressionItem>());
        }
    }
    return list;
}

template <class G>
TvxOwned<TastNode> BuildExpressionParameter(TvxGrammarParser &p, const TvxConcreteNode &n)
{
    static_assert(HasShape(G::expressionParameter::Shape, "( kQuestionParameter | kColonParameter | kAtParameter )"));
    TvxRuleReader r(p, n);
    const int alternative = r.Decision();
    const QString symbol = alternative == G::expressionParameter::kColonParameter ? QStringLiteral(":")
                           : alternative == G::expressionParameter::kAtParameter ? QStringLiteral("@")
                                                                                  : QStringLiteral("?");
    const QString text = r.TokenText();
    TvxOwned<TSQLExpressionParameter> param = r.New<TSQLExpressionParameter>();
    param->Symbol.Set(r.New<TastTokenSymbol>(symbol));
    if (text.size() > 1)
        param->Name.Set(r.New<TastToken>(text.mid(1)));
    return param;
}

// A function call; an aggregate when the name is one of the context's
// aggregates (or with "*"), DISTINCT then giving its prefix. A quantifier
// that was written is kept for any function (vxQuantifiedCalls.h): f(DISTINCT
// a) of a user's aggregate is not f(a), and a call prints back as read.
template <class G>
TvxOwned<TastNode> BuildSQLFunction(TvxGrammarParser &p, const TvxConcreteNode &n)
{
    static_assert(HasShape(G::SQLFunction::Shape,
                           "( kBuiltInFunctionName | kQualifiedName ) ( kStar | kParameters [ ( kALL | kDISTINCT ) ] )"));
    TvxRuleReader r(p, n);
    r.Decision(); // built-in or qualified name
    TvxOwned<TSQLQualifiedName> name = r.Node<TSQLQualifiedName>();
    r.Token(); // (
    TvxOwned<TastNode> result;
    if (r.Decision() == G::SQLFunction::kStar) {
        r.Token(); // *
        TvxOwned<TSQLExpressionAggregate> aggregate = r.New<TSQLExpressionAggregate>();
        aggregate->Name.Set(std::move(name));
        result = std::move(aggregate);
    } else {
        int quantifier = 0; // none, ALL, DISTINCT
        if (r.Taken()) {
            quantifier = r.Decision() == G::SQLFunction::kDISTINCT ? 2 : 1;
            r.Token(); // ALL or DISTINCT
        }
        TvxOwned<TSQLExpressionsList> params = r.Node<TSQLExpressionsList>();
        // An aggregate's name as the dialect's list of aggregates writes it.
        const bool aggregate = NormalizeIfAggregateName(p.SQLContext(), name.get());
        result = vxBuildQuantifiedCall(p.SQLContext(), std::move(name), std::move(params), aggregate, quantifier);
    }
    r.Token(); // )
    return result;
}

template <class G>
TvxOwned<TastNode> BuildCaseFunction(TvxGrammarParser &p, const TvxConcreteNode &n)
{
    static_assert(HasShape(G::caseFunction::Shape, "( kExpression { } | kWHEN { } ) [ ]"));
    TvxRuleReader r(p, n);
    r.Token(); // CASE
    TvxOwned<TSQLExpressionCaseFunction> node = r.New<TSQLExpressionCaseFunction>();
    if (r.Decision() == G::caseFunction::kExpression)
        node->Value.Set(r.Node<TSQLExpressionItem>());
    do {
        r.Token(); // WHEN
        TvxOwned<TSQLExpressionItem> test = r.Node<TSQLExpressionItem>();
        r.Token(); // THEN
        TvxOwned<TSQLExpressionItem> result = r.Node<TSQLExpressionItem>();
        node->AddBranch(std::move(test), std::move(result));
    } while (r.Taken());
    if (r.Taken()) {
        r.Token(); // ELSE
        node->ElseExpression.Set(r.Node<TSQLExpressionItem>());
    }
    r.Token(); // END
    return node;
}

template <class G>
TvxOwned<TastNode> BuildOdbcDateTime(TvxGrammarParser &p, const TvxConcreteNode &n)
{
    static_assert(HasShape(G::odbcDateTime::Shape, "( kD | kT | kTS )"));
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
}

template <class G>
TvxOwned<TastNode> BuildOdbcStoredProcCall(TvxGrammarParser &p, const TvxConcreteNode &n)
{
    static_assert(HasShape(G::odbcStoredProcCall::Shape, "[ ] ( kSQLFunction | kIdentifier )"));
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
    list->Add(r.Node<TastNode>());
    return CloseEscape(r, std::move(node), std::move(list));
}

template <class G>
void RegisterExpressionBuilders(TvxRuleBuilders &ABuilders)
{
    auto reg = [&ABuilders](const char *ARule, TvxRuleBuilderFunction ABuilder, uint64_t AHandsOn = 0) {
        ABuilders.Register(QString::fromLatin1(ARule), ABuilder, AHandsOn);
    };
    // A lone operand, a term without a prefix and the terms that are a
    // sub-rule of their own are their sub-rule's node.
    reg("expression", BuildSubExpression, kHandsOn);
    reg("expressionAdd", BuildBinaryChain, kHandsOn);
    reg("expressionFactor", BuildBinaryChain, kHandsOn);
    reg("expressionUnary", BuildExpressionUnary<G>, Alternatives({G::expressionUnary::kExpressionTerm}));
    reg("expressionTerm", BuildExpressionTerm<G>,
        ~Alternatives({G::expressionTerm::kBrackets, G::expressionTerm::kDbColumn, G::expressionTerm::kSubQuery}));
    reg("expressionParameter", BuildExpressionParameter<G>);
    reg("expressionsList", BuildExpressionsList);
    reg("functionParametersList", BuildFunctionParametersList<G>);
    // A grammar whose constants differ (no hexadecimal numbers) registers its own.
    if constexpr (requires { G::constant::kHexNumber; })
        reg("constant", BuildConstant<G>);
    reg("stringLiteral", BuildStringLiteral);
    reg("identifier", BuildIdentifier<G>);
    reg("keywordAsIdentifier", BuildNothing);
    reg("dbColumn", BuildDottedName<TSQLObjectColumn>);
    reg("qualifiedName", BuildDottedName<TSQLQualifiedName>);
    reg("SQLFunction", BuildSQLFunction<G>);
    reg("caseFunction", BuildCaseFunction<G>);
    reg("castFunction", BuildCastFunction);
    reg("odbcDateTime", BuildOdbcDateTime<G>);
    reg("odbcGuid", BuildOdbcGuid);
    reg("odbcStoredProcCall", BuildOdbcStoredProcCall<G>);
    reg("odbcFunCall", BuildOdbcFunCall);
}

} // namespace AnsiBuilders
