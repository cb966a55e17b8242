// Builders of the universal grammar's value expressions: names, literals,
// parameters, arithmetic, function calls, CASE, CAST and the ODBC escapes.

#include "dialects/universal/UNIVERSALParsBuilders.h"

#include "core/vxAST.h"
#include "core/vxASTClauses.h"
#include "core/vxASTExpressions.h"
#include "core/vxASTFromSources.h"
#include "core/vxASTLists.h"
#include "core/vxASTLogical.h"
#include "core/vxASTReferences.h"
#include "core/vxASTStatements.h"
#include "core/vxASTTokens.h"
#include "core/vxQualifiedName.h"
#include "core/vxRuleReader.h"
#include "core/vxSQLContext.h"
#include "platform/Exception.h"

#include "UNIVERSALGrammar.h"

using namespace vxplatform;

namespace G = UNIVERSALGrammar;

namespace UniversalBuilders {

namespace {

// The aggregate test of the second pass: prefixed, plain and custom aggregates
// of the SQL context, in this order; without a dialect, the five standard
// aggregates.
bool IsAggregateName(TvxBaseSQLContext *AContext, TSQLQualifiedName *AName)
{
    // A context without a syntax provider counts as having no dialect and falls through to the
    // fixed list. With a provider, its three answers are final: the list is not consulted even
    // when all of them are false.
    if (AContext && AContext->SyntaxProvider())
        return AContext->IsNameOfPrefixedAggregate(AName) || AContext->IsNameOfAggregate(AName) ||
               AContext->IsNameOfCustomAggregate(AName);
    static const QStringList names{QStringLiteral("Avg"), QStringLiteral("Count"), QStringLiteral("Max"),
                                   QStringLiteral("Min"), QStringLiteral("Sum")};
    // Only a one-part name can match, and letter case is ignored: "SUM" passes, while a two-part
    // name ending in Sum does not. The count is tested before Items(0) is touched, and an empty
    // first item gives false.
    return AName->Count() == 1 && AName->Items(0) && names.contains(AName->Items(0)->Token(), Qt::CaseInsensitive);
}

// A quoted identifier's name: the text between the first and the last
// character, each doubled closing character reduced to one.
QString Unquote(const QString &AText)
{
    // Fewer than two characters cannot hold both an opening and a closing quote, so the text comes
    // back unchanged. The test also keeps back() from being called on an empty string.
    if (AText.size() < 2)
        return AText;
    // The closing character is taken from the text itself, so one routine serves every quoting
    // style, including those whose opening and closing characters differ.
    const QChar close = AText.back();
    QString inner = AText.mid(1, AText.size() - 2);
    // This runs on the inner text, after the outer pair is cut off, so the real closing quote
    // cannot be mistaken for half of a doubled one. For [a]]b] the inner text is a]]b and the
    // result a]b; a doubled opening bracket stays doubled. A bare pair of quotes gives an empty
    // name.
    inner.replace(QString(2, close), QString(close));
    return inner;
}

// "{" ... "}" of the ODBC escapes: a node list expression around a token list.
TvxOwned<TSQLExpressionNodesList> NewEscape(TvxRuleReader &r, TvxOwned<TastNodeWithList> &AList)
{
    // Two objects leave this function: the expression node as the result and the still unattached
    // token list through AList. The caller appends to the list, then passes both to CloseEscape,
    // which joins them.
    TvxOwned<TSQLExpressionNodesList> node = r.New<TSQLExpressionNodesList>();
    AList = r.New<TastNodeWithList>();
    r.Token();
    AList->AddSymbol(QStringLiteral("{"), false, kNewLine);
    return node;
}

// Must be the last reading step of an escape, since it consumes the closing brace. It takes over
// both owners, puts the finished list into the node and hands the node out as a raw pointer that
// the caller then owns.
TastNode *CloseEscape(TvxRuleReader &r, TvxOwned<TSQLExpressionNodesList> ANode, TvxOwned<TastNodeWithList> AList)
{
    r.Token();
    AList->AddSymbol(QStringLiteral("}"), false, kNewLine);
    ANode->Items.Set(AList.release());
    return ANode.release();
}

} // namespace

// Folds a run of operators into a left-leaning tree. For a - b - c, left is first a, then (a - b),
// then ((a - b) - c), so evaluation order is that of the text. An operand with no operator after
// it is returned as it is, without a wrapper.
TastNode *BuildBinaryChain(TvxGrammarParser &AParser, const TvxConcreteNode &ANode)
{
    TvxRuleReader r(AParser, ANode);
    TvxOwned<TSQLExpressionItem> left = r.Node<TSQLExpressionItem>();
    while (r.Taken()) {
        // The answer is not needed because the operator's text comes from the token, but it has to
        // be read to bring the reader to that token.
        r.Decision(); // which operator
        TvxOwned<TSQLOperator> op = r.New<TSQLOperator>(r.TokenText());
        TvxOwned<TSQLExpressionOperatorBinary> bin = r.New<TSQLExpressionOperatorBinary>();
        // The tree built so far becomes the left operand, which leaves left empty until the new
        // node is moved into it at the end of the round.
        bin->LExpression.Set(left.release());
        bin->OperatorObj.Set(op.release());
        // The right operand follows the operator in the text, so it can only be read after
        // TokenText() has consumed the operator.
        bin->RExpression.Set(r.Node<TSQLExpressionItem>().release());
        left = std::move(bin);
    }
    return left.release();
}


// The token's text goes into the node as the reader delivers it; unlike quoted identifiers, it
// does not pass through Unquote.
TastNode *BuildStringLiteral(TvxGrammarParser &AParser, const TvxConcreteNode &ANode)
{
    TvxRuleReader r(AParser, ANode);
    return r.New<TastTokenString>(r.TokenText()).release();
}

// Empty brackets give an empty list, not a null result, so whoever stores the list need not tell
// "no parameters" from "no list".
TastNode *BuildFunctionParametersList(TvxGrammarParser &AParser, const TvxConcreteNode &ANode)
{
    TvxRuleReader r(AParser, ANode);
    TvxOwned<TSQLExpressionsList> list = r.New<TSQLExpressionsList>();
    if (r.Taken()) {
        // Both alternatives are read as TSQLExpressionItem, so the answer is dropped. Only the
        // first parameter has this choice to read; those after a comma are read without one.
        r.Decision(); // expression or logical expression
        list->Add(r.Node<TSQLExpressionItem>().release());
        while (r.Taken()) {
            r.Token(); // ,
            list->Add(r.Node<TSQLExpressionItem>().release());
        }
    }
    return list.release();
}

// Differs from the function parameters in that the first expression is mandatory: the list has at
// least one item, in source order.
TastNode *BuildExpressionsList(TvxGrammarParser &AParser, const TvxConcreteNode &ANode)
{
    TvxRuleReader r(AParser, ANode);
    TvxOwned<TSQLExpressionsList> list = r.New<TSQLExpressionsList>();
    list->Add(r.Node<TSQLExpressionItem>().release());
    while (r.Taken()) {
        r.Token(); // ,
        list->Add(r.Node<TSQLExpressionItem>().release());
    }
    return list.release();
}

// Adds no node of its own and passes the child's node up, so this grammar level leaves no trace in
// the tree.
TastNode *BuildSubExpression(TvxGrammarParser &AParser, const TvxConcreteNode &ANode)
{
    TvxRuleReader r(AParser, ANode);
    return r.Node<TSQLExpressionItem>().release();
}

// The keywords FROM and FOR are consumed but not stored; the meaning of a parameter lies in its
// position. SUBSTRING(s FROM 2 FOR 3) gives the list s, 2, 3, and without FOR the list has two
// items.
TastNode *BuildSubstringFunction(TvxGrammarParser &AParser, const TvxConcreteNode &ANode)
{
    TvxRuleReader r(AParser, ANode);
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
}

// The value goes into LExpression and the target type into CastToType. The type is read as a
// TSQLType, not as an expression, so the two reads cannot be swapped.
TastNode *BuildCastFunction(TvxGrammarParser &AParser, const TvxConcreteNode &ANode)
{
    TvxRuleReader r(AParser, ANode);
    r.Token(); // CAST
    r.Token(); // (
    TvxOwned<TSQLExpressionCast> cast = r.New<TSQLExpressionCast>();
    cast->LExpression.Set(r.Node<TSQLExpressionItem>().release());
    r.Token(); // AS
    cast->CastToType.Set(r.Node<TSQLType>().release());
    r.Token(); // )
    return cast.release();
}

// Ties each grammar rule name to the function that turns its concrete node into a tree node.
// Inside a builder the reader calls must follow the rule from left to right, one call for each
// choice, option, token or child; a dropped or extra call shifts all later reads.
void RegisterExpressionBuilders(TvxRuleBuilders &ABuilders)
{
    auto reg = [&ABuilders](const char *ARule, TvxRuleBuilder ABuilder) {
        ABuilders.Register(QString::fromLatin1(ARule), std::move(ABuilder));
    };
    using P = TvxGrammarParser;
    using N = TvxConcreteNode;

    // The three dotted-name rules share one template and differ only in the node type, which must
    // match the type their parents ask for with Node.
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
            // The keyword rule has no node to offer, so its concrete node is opened directly and
            // its first token supplies both text and position.
            const N &keyword = r.Sub(); // keywordAsIdentifier
            token = keyword.Token(0);
            text = token->val();
        } else {
            token = r.Token();
            text = token->val();
            // Every alternative left here other than the plain identifier is a quoted form: it
            // loses its quotes and is marked case-sensitive, while plain names and keywords are
            // not.
            if (alternative != G::identifier::kIdentifier) {
                text = Unquote(text);
                caseSensitive = true;
            }
        }
        TvxOwned<TastTokenIdentifier> id = r.New<TastTokenIdentifier>(text, caseSensitive);
        // Both branches have set token by now. The position comes from the token because text may
        // already have lost its quotes.
        id->SetPosition(token->pos());
        return id.release();
    });
    // keywordAsIdentifier makes nothing: identifier reads its keyword.
    reg("keywordAsIdentifier", [](P &, const N &) -> TastNode * { return nullptr; });
    reg("stringLiteral", BuildStringLiteral);
    reg("functionParametersList", BuildFunctionParametersList);
    reg("expressionsList", BuildExpressionsList);
    reg("expressionParameter", [](P &p, const N &n) -> TastNode * {
        TvxRuleReader r(p, n);
        const int alternative = r.Decision();
        // The symbol follows from the alternative, with the question mark as the remaining case.
        const QString symbol = alternative == G::expressionParameter::kColonParameter ? QStringLiteral(":")
                               : alternative == G::expressionParameter::kAtParameter ? QStringLiteral("@")
                                                                                      : QStringLiteral("?");
        const QString text = r.TokenText();
        TvxOwned<TSQLExpressionParameter> param = r.New<TSQLExpressionParameter>();
        param->Symbol.Set(r.New<TastTokenSymbol>(symbol).release());
        // The first character is the symbol, so ":id" becomes symbol ":" and name "id". A lone "?"
        // has nothing behind it, and Name stays unset.
        if (text.size() > 1)
            param->Name.Set(r.New<TastToken>(text.mid(1)).release());
        return param.release();
    });
    // One builder serves both operator levels because it takes the operator from the token. Which
    // level binds tighter is settled by how the grammar nests the rules, not here.
    reg("expressionAdd", BuildBinaryChain);
    reg("expressionFactor", BuildBinaryChain);
    reg("expression", BuildSubExpression);
    reg("expressionUnary", [](P &p, const N &n) -> TastNode * {
        TvxRuleReader r(p, n);
        // Without a prefix operator the term is passed up unchanged, so a prefix node appears only
        // where an operator was written.
        if (r.Decision() == G::expressionUnary::kExpressionTerm)
            return r.Node<TSQLExpressionItem>().release();
        r.Decision(); // which operator
        TvxOwned<TSQLExpressionOperatorPrefix> prefix = r.New<TSQLExpressionOperatorPrefix>(r.TokenText());
        // The operand of a prefix operator is kept in LExpression although it stands to the right
        // of the operator.
        prefix->LExpression.Set(r.Node<TSQLExpressionItem>().release());
        return prefix.release();
    });
    reg("expressionTerm", [](P &p, const N &n) -> TastNode * {
        TvxRuleReader r(p, n);
        switch (r.Decision()) {
        // Brackets get a node of their own, so written grouping stays visible in the tree even
        // where it changes nothing.
        case G::expressionTerm::kBrackets: {
            r.Token(); // (
            TvxOwned<TSQLExpressionBrackets> brackets = r.New<TSQLExpressionBrackets>();
            brackets->LExpression.Set(r.Node<TSQLExpressionItem>().release());
            r.Token(); // )
            return brackets.release();
        }
        // The column reference is wrapped because the parent rules read their operands as
        // TSQLExpressionItem.
        case G::expressionTerm::kDbColumn: {
            TvxOwned<TSQLExpressionColumn> column = r.New<TSQLExpressionColumn>();
            column->Column.Set(r.Node<TSQLObjectColumn>().release());
            return column.release();
        }
        // The brackets around a subquery are consumed by this rule and represented by the select
        // node itself; no TSQLExpressionBrackets is made for them.
        case G::expressionTerm::kSubQuery: {
            r.Token(); // (
            TvxOwned<TSQLExpressionSelect> select = r.New<TSQLExpressionSelect>();
            select->SubQuery.Set(r.Node<TSQLSubSelectStatement>().release());
            r.Token(); // )
            return select.release();
        }
        // The remaining alternatives already build expression items and need no wrapper.
        default:
            return r.Node<TSQLExpressionItem>().release();
        }
    });
    reg("constant", [](P &p, const N &n) -> TastNode * {
        TvxRuleReader r(p, n);
        TvxOwned<TSQLExpressionConstant> constant = r.New<TSQLExpressionConstant>();
        // Indexed by distance from kCURRENT_DATE, so the order must be that of the grammar's
        // alternatives: kCURRENT_DATE + 2 gives "Current_TimeStamp".
        static const char *const keywords[] = {"Current_Date", "Current_Time", "Current_TimeStamp",
                                               "Current_User", "Session_User", "System_User"};
        // Checks the number of entries only. If the grammar reorders these alternatives, the table
        // has to be reordered by hand.
        static_assert(G::constant::kSYSTEM_USER - G::constant::kCURRENT_DATE + 1 == std::size(keywords));
        const int alternative = r.Decision();
        switch (alternative) {
        case G::constant::kInteger:
        case G::constant::kReal:
        case G::constant::kHexNumber:
            // Numbers stay text; nothing is converted, so no digits are lost and no range applies.
            constant->AddNumber(r.TokenText(), false, kNewLine);
            break;
        case G::constant::kNULL:
            r.Token();
            // The spelling is fixed here, whatever letter case the source used.
            constant->AddKeyword(QStringLiteral("Null"), false, kNewLine);
            break;
        case G::constant::kStringLiteral:
            constant->AddNode(r.Node<TastTokenString>().release(), false, kNewLine);
            break;
        default:
            r.Token();
            // qBound keeps the index within 0 to 5: an alternative below the range would give the
            // first entry, one above it the last.
            constant->AddKeyword(QString::fromLatin1(keywords[qBound(G::constant::kCURRENT_DATE, alternative, G::constant::kSYSTEM_USER) - G::constant::kCURRENT_DATE]), false, kNewLine);
            break;
        }
        return constant.release();
    });
    reg("SQLFunction", [](P &p, const N &n) -> TastNode * {
        TvxRuleReader r(p, n);
        // Both alternatives yield a TSQLQualifiedName, so the answer is read only to move on.
        r.Decision(); // built-in or qualified name
        TvxOwned<TSQLQualifiedName> name = r.Node<TSQLQualifiedName>();
        r.Token(); // (
        TastNode *result = nullptr;
        // A star argument makes the call an aggregate whatever its name, without asking
        // IsAggregateName. Params and Prefix are not set on this path.
        if (r.Decision() == G::SQLFunction::kStar) {
            r.Token(); // *
            TvxOwned<TSQLExpressionAggregate> aggregate = r.New<TSQLExpressionAggregate>();
            aggregate->Name.Set(name.release());
            result = aggregate.release();
        } else {
            bool distinct = false;
            if (r.Taken()) {
                // ALL and no word at all both leave distinct false, so an aggregate gets ppAll in
                // either case.
                distinct = r.Decision() == G::SQLFunction::kDISTINCT;
                r.Token(); // ALL or DISTINCT
            }
            TvxOwned<TSQLExpressionsList> params = r.Node<TSQLExpressionsList>();
            // The name must be tested before release() moves it into the new node; afterwards
            // name.get() would be null.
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
    reg("SubstringFunction", BuildSubstringFunction);
    reg("caseFunction", [](P &p, const N &n) -> TastNode * {
        TvxRuleReader r(p, n);
        r.Token(); // CASE
        TvxOwned<TSQLExpressionCaseFunction> node = r.New<TSQLExpressionCaseFunction>();
        // CASE x WHEN 1 THEN ... has a value to compare with and fills Value; CASE WHEN x = 1 THEN
        // ... leaves it unset.
        if (r.Decision() == G::caseFunction::kExpression)
            node->Value.Set(r.Node<TSQLExpressionItem>().release());
        // At least one WHEN branch is required, so the question whether another follows comes
        // after each branch.
        do {
            r.Token(); // WHEN
            // Test and result are read into separate variables because THEN lies between them, and
            // because the order in which call arguments are evaluated is not fixed in C++.
            TvxOwned<TSQLExpressionItem> test = r.Node<TSQLExpressionItem>();
            r.Token(); // THEN
            TvxOwned<TSQLExpressionItem> result = r.Node<TSQLExpressionItem>();
            node->AddBranch(test.release(), result.release());
        } while (r.Taken());
        // A separate answer from the one that ended the loop: this one tells whether ELSE is
        // present. Without it ElseExpression stays unset.
        if (r.Taken()) {
            r.Token(); // ELSE
            node->ElseExpression.Set(r.Node<TSQLExpressionItem>().release());
        }
        r.Token(); // END
        return node.release();
    });
    reg("castFunction", BuildCastFunction);
    reg("odbcDateTime", [](P &p, const N &n) -> TastNode * {
        TvxRuleReader r(p, n);
        TvxOwned<TastNodeWithList> list;
        TvxOwned<TSQLExpressionNodesList> node = NewEscape(r, list);
        const int kind = r.Decision();
        // The marker is written in lower case from the alternative, not from the source text;
        // whatever is neither d nor t becomes "ts".
        list->AddBuiltin(kind == G::odbcDateTime::kD   ? QStringLiteral("d")
                         : kind == G::odbcDateTime::kT ? QStringLiteral("t")
                                                       : QStringLiteral("ts"),
                         false, kNewLine);
        r.Token();
        list->AddSpace(kNewLine);
        // The literal is stored as text and its content is not checked against the marker.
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
        // The return-value prefix is optional and is stored as one symbol, not as two.
        if (r.Taken()) {
            r.Token(); // ?=
            list->AddSymbol(QStringLiteral("?="), false, kNewLine);
        }
        r.Token(); // CALL
        list->AddBuiltin(QStringLiteral("Call"), false, kNewLine);
        list->AddSpace(kNewLine);
        r.Decision(); // function or identifier
        // Read as the general TastNode because the alternatives build unrelated types: an
        // expression for a function, a token for an identifier.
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
        // Guards the table access below, which has no bounds check of its own.
        VX_ASSERT(alternative >= 0 && alternative < static_cast<int>(std::size(names)));
        r.Token();
        TvxOwned<TSQLQualifiedName> name = r.New<TSQLQualifiedName>();
        // The name takes its spelling from the table, so AVG and avg both become "Avg". It is
        // wrapped as a qualified name so that SQLFunction can read either kind of name in the same
        // way.
        name->AddBuiltin(QString::fromLatin1(names[alternative]), false, kNewLine);
        return name.release();
    });
}

} // namespace UniversalBuilders
