/*
 * Supplies what the shared grammar engine needs to parse SQL-89: the grammar, the conditions it
 * names and the functions that build syntax-tree nodes. Nearly everything comes from the shared
 * ANSI builders, instantiated with this grammar's choices; data types and the TRIM name are built
 * here. The constructor hands the tables to the engine, and since they are local statics, all
 * parsers share one set.
 */
#include "dialects/sql89/SQL89Pars.h"

#include "core/vxASTExpressions.h"
#include "core/vxASTTokens.h"
#include "core/vxRuleReader.h"
#include "dialects/common/vxAnsiBuilders.h"
#include "dialects/common/vxAnsiParser.h"
#include "platform/Exception.h"

#include <iterator>
#include <memory>

namespace {

namespace G = SQL89Grammar;
using AnsiBuilders::kNewLine;

// Tells the shared ANSI conditions which token kinds play each role in this dialect. Keywords are
// looked up by text through the scanner, while the comparison operators are listed by kind.
TvxPredicateTable MakePredicates()
{
    TvxAnsiPredicateKinds kinds;
    kinds.Like = SQL89Scanner::KeywordKind(u"like");
    kinds.Between = SQL89Scanner::KeywordKind(u"between");
    kinds.In = SQL89Scanner::KeywordKind(u"in");
    kinds.Is = SQL89Scanner::KeywordKind(u"is");
    kinds.Not = SQL89Scanner::KeywordKind(u"not");
    kinds.ComparisonOperators = {s89Equal, s89NotEqual,     s89BangEqual, s89LessEqual, s89NotGreater,
                                 s89Less,  s89GreaterEqual, s89NotLess,   s89Greater};
    return MakeAnsiPredicates(kinds);
}

// --- the rules SQL-89 writes its own way -------------------------------------

// The standard types of SQL-89 as a token list with the keywords in their
// fixed spelling ("Double Precision", "Float(8)", "Decimal(10,2)"), or a
// user type.
TvxOwned<TastNode> BuildSQLType(TvxGrammarParser &p, const TvxConcreteNode &n)
{
    // The reader calls below follow this shape step by step, so a change to the grammar rule stops
    // the build here instead of misreading decisions at run time.
    static_assert(AnsiBuilders::HasShape(G::SQLType::Shape,
                                         "( kSQLTypeUser | kStandard ( kPlain ( kINT | kINTEGER | kSMALLINT | kREAL | "
                                         "kDOUBLE ) | kSized ( kCharacters ( kCHAR | kCHARACTER ) | kFLOAT ) [ ] | "
                                         "kDecimal ( kDECIMAL | kDEC | kNUMERIC ) [ [ ] ] ) )"));
    // Each Decision() call takes the next recorded choice, so the calls must keep their order and
    // none may be repeated. CHARACTER(20) yields kStandard, kSized, kCharacters and kCHARACTER,
    // then the type token, then Taken() for the bracket.
    TvxRuleReader r(p, n);
    if (r.Decision() == G::SQLType::kSQLTypeUser)
        return r.Node<TSQLType>();
    TvxOwned<TSQLTypeStandard> type = r.New<TSQLTypeStandard>();
    TvxOwned<TastNodeWithList> list = r.New<TastNodeWithList>();
    auto keyword = [&list](const char *AText, bool ASpaceBefore = false) {
        list->AddKeyword(QString::fromLatin1(AText), ASpaceBefore, kNewLine);
    };
    switch (r.Decision()) {
    case G::SQLType::kPlain: {
        static const char *const names[] = {"Int", "Integer", "SmallInt", "Real"};
        // Makes the names line up with the choices: the four one-word types are 0 to 3, and
        // kDOUBLE, at 4, is handled apart because it spans two tokens.
        static_assert(G::SQLType::kDOUBLE == std::size(names));
        // Kept in a variable because it is needed twice and a second Decision() would read a
        // different choice.
        const int which = r.Decision();
        r.Token();
        if (which == G::SQLType::kDOUBLE) {
            r.Token(); // PRECISION
            keyword("Double");
            keyword("Precision", true);
        } else {
            keyword(names[qBound(0, which, int(std::size(names)) - 1)]);
        }
        break;
    }
    case G::SQLType::kSized:
        // FLOAT has no further choice, so the inner Decision() runs only for the character types.
        if (r.Decision() == G::SQLType::kCharacters)
            keyword(r.Decision() == G::SQLType::kCHAR ? "Char" : "Character");
        else
            keyword("Float");
        r.Token();
        if (r.Taken())
            AnsiBuilders::AddBracketedNumber(r, list.get());
        break;
    default: {
        static const char *const names[] = {"Decimal", "Dec", "Numeric"};
        static_assert(G::SQLType::kNUMERIC - G::SQLType::kDECIMAL + 1 == std::size(names));
        // Subtracting kDECIMAL turns the choice into an index from 0: DECIMAL 0, DEC 1, NUMERIC 2.
        // The bounds keep the index inside the array.
        keyword(names[qBound(0, r.Decision() - G::SQLType::kDECIMAL, 2)]);
        r.Token();
        // Covers the outer bracket; the optional scale nested inside it is left to
        // AddPrecisionAndScale, so DECIMAL(10) and DECIMAL(10,2) both pass here.
        if (r.Taken())
            AnsiBuilders::AddPrecisionAndScale(r, list.get());
        break;
    }
    }
    // The keyword lambda refers to list, so it must not be called once list has been moved away.
    type->Tokens.Set(std::move(list));
    return type;
}

// Ties rule names to builders. The names are plain strings that have to match the grammar's rules,
// and the compiler does not check them.
TvxRuleBuilders MakeRuleBuilders()
{
    TvxRuleBuilders builders;
    AnsiBuilders::RegisterSelectBuilders<G::Choices>(builders);
    AnsiBuilders::RegisterFromBuilders<G::Choices>(builders);
    AnsiBuilders::RegisterConditionBuilders<G::Choices>(builders);
    AnsiBuilders::RegisterExpressionBuilders<G::Choices>(builders);

    auto reg = [&builders](const char *ARule, TvxRuleBuilderFunction ABuilder, uint64_t AHandsOn = 0) {
        builders.Register(QString::fromLatin1(ARule), ABuilder, AHandsOn);
    };
    reg("SQL89", AnsiBuilders::BuildStartRule);
    reg("trimFunction", AnsiBuilders::BuildTrimFunction<G::Choices>);
    // TRIM is the one built-in function name: TRIM(x) is a function call.
    reg("builtInFunctionName", [](TvxGrammarParser &p, const TvxConcreteNode &n) -> TvxOwned<TastNode> {
        TvxRuleReader r(p, n);
        // The token is consumed but its text is not used: trim and TRIM both give the name "Trim".
        r.Token(); // TRIM
        TvxOwned<TSQLQualifiedName> name = r.New<TSQLQualifiedName>();
        name->AddBuiltin(QStringLiteral("Trim"), false, kNewLine);
        return name;
    });
    reg("SQLTypeUser", AnsiBuilders::BuildSQLTypeUser);
    // For a user type, BuildSQLType passes on the node made by the SQLTypeUser builder registered
    // just above.
    reg("SQLType", BuildSQLType);
    return builders;
}

} // namespace

const TvxPredicateTable &SQL89Parser::Predicates()
{
    static const TvxPredicateTable predicates = MakePredicates();
    return predicates;
}

// Loaded by the first parser created. Loading needs the scanner's token table and the predicates,
// and both are built on demand by the calls in the argument list.
const TvxGrammar &SQL89Parser::GrammarTables()
{
    static const std::unique_ptr<TvxGrammar> grammar =
        LoadAnsiGrammar(QStringLiteral("SQL89"), SQL89Scanner::TokenTable(), Predicates(), G::RuleNames);
    return *grammar;
}

const TvxRuleBuilders &SQL89Parser::RuleBuilders()
{
    static const TvxRuleBuilders builders = MakeRuleBuilders();
    return builders;
}

// The entry operations run the engine's default entry rules (selectStatement,
// subSelectStatement, dbObject, expression, selectItem, expressionLogical,
// subTableSource, identifier, expressionsList).
SQL89Parser::SQL89Parser(TvxBaseScanner *AScanner, TvxBaseSQLContext *ASQLContext)
    : TvxGrammarParser(AScanner, ASQLContext, GrammarTables(), &RuleBuilders())
{
}
