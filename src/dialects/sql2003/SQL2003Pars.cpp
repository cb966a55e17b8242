/*
 * Supplies the SQL:2003 parser with its grammar, predicates and rule builders, and turns parsed
 * rules into syntax-tree nodes. The constructor hands the engine two shared tables: the grammar,
 * which is loaded with the predicates, and a map from rule names to builder functions. A builder
 * receives the parser and a concrete node, reads that node's items from left to right through a
 * TvxRuleReader and returns an owned tree node. Much of the map comes from the shared ANSI
 * builders; the local ones cover OVERLAPS, data types and constants. Data types and interval
 * qualifiers go through the same token writer, so both are spaced and spelled alike.
 */
#include "dialects/sql2003/SQL2003Pars.h"

#include "core/vxASTClauses.h"
#include "core/vxASTExpressions.h"
#include "core/vxASTTokens.h"
#include "core/vxRuleReader.h"
#include "dialects/common/vxAnsiBuilders.h"
#include "dialects/common/vxAnsiParser.h"
#include "platform/Exception.h"

#include <QHash>

#include <iterator>
#include <memory>

namespace {

namespace G = SQL2003Grammar;
using AnsiBuilders::kNewLine;
using P = TvxGrammarParser;
using N = TvxConcreteNode;

// Keywords are looked up in the scanner by their lower-case text, while the operators are given
// directly as token kinds. Inequality has two kinds here, and a comparison token missing from the
// list is not passed on as a comparison operator.
TvxPredicateTable MakePredicates()
{
    TvxAnsiPredicateKinds kinds;
    kinds.Like = SQL2003Scanner::KeywordKind(u"like");
    kinds.Between = SQL2003Scanner::KeywordKind(u"between");
    kinds.In = SQL2003Scanner::KeywordKind(u"in");
    kinds.Is = SQL2003Scanner::KeywordKind(u"is");
    kinds.Not = SQL2003Scanner::KeywordKind(u"not");
    kinds.ComparisonOperators = {s3kEqual, s3kNotEqual, s3kBangEqual, s3kLessEqual,
                                 s3kLess,  s3kGreaterEqual, s3kGreater};
    return MakeAnsiPredicates(kinds);
}

// --- statements ----------------------------------------------------------------

// "(" a "," b ")" OVERLAPS "(" c "," d ")"
TvxOwned<TastNode> BuildExpressionOverlaps(P &p, const N &n)
{
    // The reader moves through the items in grammar order, so brackets, commas and the word
    // OVERLAPS must be consumed even though nothing of them is kept; leaving out one Token call
    // would put the next Node call on the wrong item. For (a, b) OVERLAPS (c, d), a and b become
    // LeftBegin and LeftEnd, c and d become RightBegin and RightEnd.
    TvxRuleReader r(p, n);
    TvxOwned<TSQLExpressionOverlaps> node = r.New<TSQLExpressionOverlaps>();
    r.Token(); // (
    node->LeftBegin.Set(r.Node<TSQLExpressionItem>());
    r.Token(); // ,
    node->LeftEnd.Set(r.Node<TSQLExpressionItem>());
    r.Token(); // )
    r.Token(); // OVERLAPS
    r.Token(); // (
    node->RightBegin.Set(r.Node<TSQLExpressionItem>());
    r.Token(); // ,
    node->RightEnd.Set(r.Node<TSQLExpressionItem>());
    r.Token(); // )
    return node;
}

// --- data types and interval qualifiers ---------------------------------------------

// The type rules keep the source as a run of tokens: keywords in their fixed
// spelling, numbers as written, the multipliers K, M and G as symbols, the
// names (character set, collation, referenced type, scope) as qualified-name
// nodes, a row field's name as an identifier and its type as a type node of
// its own. A space stands between two items except before "(", ")" and ","
// and after "("; the period between the precisions of SECOND stands between
// spaces.
class TTypeTokens
{
public:
    // Writes into a list owned by the caller, which must outlive this object. The spacing state
    // starts fresh with each instance, so use one instance per list.
    TTypeTokens(P &AParser, TastNodeWithList *AList) : fParser(AParser), fList(AList) {}

    // Walks the items in source order and calls itself through AddRule for nested rules. The
    // spacing flags live in the object, so they carry over rule boundaries: NUMERIC(10, 2) gets
    // the same spaces however the grammar splits it into rules.
    void Fill(const N &ANode)
    {
        for (const N::TItem &item : ANode.Items()) {
            if (item.IsToken())
                AddToken(fParser.GetScanner()->GetToken(item.TokenIndex));
            else
                AddRule(*item.Node);
        }
    }

private:
    enum TJoin { jWord, jOpen, jClose };

    // Puts a space before a word unless it is the first item or follows "(". In Numeric(10, 2) the
    // word Numeric is first, 10 follows the bracket, and only 2 gets a space, because the comma
    // has cleared fAfterOpen. Call it before adding the item, since it also marks the list as no
    // longer empty.
    void Space(TJoin AJoin)
    {
        if (!fEmpty && AJoin == jWord && !fAfterOpen)
            fList->AddSpace(kNewLine);
        fEmpty = false;
    }

    // AOpen is true only for "(", and makes the next word follow without a space.
    void AddSymbol(const QString &AText, TJoin AJoin, bool AOpen)
    {
        Space(AJoin);
        fList->AddSymbol(AText, false, kNewLine);
        fAfterOpen = AOpen;
    }

    void AddToken(const TvxToken *AToken)
    {
        switch (AToken->kind()) {
        case s3kInteger:
            Space(jWord);
            fList->AddNumber(AToken->val(), false, kNewLine);
            fAfterOpen = false;
            return;
        case s3kLParen: AddSymbol(QStringLiteral("("), jClose, true); return;
        case s3kRParen: AddSymbol(QStringLiteral(")"), jClose, false); return;
        case s3kComma: AddSymbol(QStringLiteral(","), jClose, false); return;
        case s3kDot:
            // SECOND(2 . 3): written together, "2.3" would read back as one
            // decimal number, which the grammar rejects.
            fList->AddSpace(kNewLine);
            // The space before the period was added by hand, so jClose keeps Space from adding
            // another. Passing false for AOpen lets the next number get its own space, which gives
            // "2 . 3".
            AddSymbol(QStringLiteral("."), jClose, false);
            return;
        // Multipliers join as words and are put in upper case, so a k after 10 comes out as "10
        // K".
        case s3kK:
        case s3kM:
        case s3kG: AddSymbol(AToken->val().toUpper(), jWord, false); return;
        // Any other token is taken for a keyword, so a new punctuation token in the type rules
        // needs its own case above.
        default:
            Space(jWord);
            fList->AddKeyword(Spelling(AToken->val()), false, kNewLine);
            fAfterOpen = false;
            return;
        }
    }

    // The three listed rules become single child nodes made by their registered builders. A row
    // field's type therefore runs through BuildDataType again with its own list and spacing state,
    // while this list sees it as one word. Other rules get no node of their own and are flattened
    // into the current list.
    void AddRule(const N &ANode)
    {
        switch (ANode.Rule()) {
        case srqualifiedName:
        case sridentifier:
        case srdataType:
            Space(jWord);
            fList->Add(fParser.Build(ANode));
            fAfterOpen = false;
            return;
        default:
            Fill(ANode);
            return;
        }
    }

    // Finds the fixed spelling whatever the case of the source, so VARCHAR and varchar both give
    // VarChar. A word missing from the table is returned as written, so a keyword added to the
    // type rules needs an entry here to print uniformly. The table is built once, on the first
    // call.
    static QString Spelling(const QString &AWord)
    {
        static const QHash<QString, QString> spellings = [] {
            QHash<QString, QString> h;
            for (const char *w :
                 {"Character", "Char", "Varying", "VarChar", "Large", "Object", "CLOB", "National", "NChar", "NCLOB",
                  "Binary", "BLOB", "Numeric", "Decimal", "Dec", "SmallInt", "Integer", "Int", "BigInt", "Float",
                  "Real", "Double", "Precision", "Boolean", "Date", "Time", "Timestamp", "With", "Without", "Zone",
                  "Interval", "To", "Year", "Month", "Day", "Hour", "Minute", "Second", "Row", "Ref", "Scope",
                  "Module", "Collate", "Set", "Characters", "Octets"}) {
                const QString spelled = QString::fromLatin1(w);
                h.insert(spelled.toLower(), spelled);
            }
            return h;
        }();
        return spellings.value(AWord.toLower(), AWord);
    }

    P &fParser;
    TastNodeWithList *fList;
    // True until the first item is added; keeps a space from opening the list.
    bool fEmpty = true;
    // True only directly after "(". Each path that adds an item must set it again, or the spacing
    // of the following word goes wrong.
    bool fAfterOpen = false;
};

// `dataTypeUser` | ( `predefinedType` | `rowType` | `referenceType` )
TvxOwned<TastNode> BuildDataType(P &p, const N &n)
{
    // Ties the order of the reader calls below to the shape of the rule: if the grammar changes,
    // compilation stops here instead of the reader going out of step.
    static_assert(AnsiBuilders::HasShape(G::dataType::Shape,
                                         "( kDataTypeUser | kStandard ( kPredefinedType | kRowType | kReferenceType ) )"));
    TvxRuleReader r(p, n);
    if (r.Decision() == G::dataType::kDataTypeUser)
        return r.Node<TSQLType>();
    // The value is not needed, because Fill treats the three kinds alike, but the decision has to
    // be read before Sub can deliver the chosen rule.
    r.Decision(); // predefined, row or reference type
    TvxOwned<TSQLTypeStandard> type = r.New<TSQLTypeStandard>();
    TvxOwned<TastNodeWithList> list = r.New<TastNodeWithList>();
    TTypeTokens(p, list.get()).Fill(r.Sub());
    // The list is handed over only after filling, since the token writer works on a plain pointer
    // to it.
    type->Tokens.Set(std::move(list));
    return type;
}

// --- constants -------------------------------------------------------------------

// INTERVAL [ ( "+" | "-" ) ] `stringLiteral` `intervalQualifier` into the
// constant's tokens: Interval · [sign] 'text' · (qualifier as a node list).
void FillIntervalLiteral(P &p, const N &n, TSQLExpressionConstant *AConstant)
{
    // INTERVAL -'5' DAY becomes Interval, a space, "-", '5', a space and a nested list holding
    // Day. The sign stands directly before the string.
    TvxRuleReader r(p, n);
    r.Token(); // INTERVAL
    AConstant->AddKeyword(QStringLiteral("Interval"), false, kNewLine);
    AConstant->AddSpace(kNewLine);
    // The sign is optional, and its decision and token may be read only when it is present. The
    // text comes from the token, so the decision's value is dropped.
    if (r.Taken()) {
        r.Decision(); // + or -
        AConstant->AddSymbol(r.TokenText(), false, kNewLine);
    }
    AConstant->AddNode(r.Node<TastTokenString>(), false, kNewLine);
    // The qualifier starts a new token writer, which puts no space before its first word, so the
    // separating space must be added here.
    AConstant->AddSpace(kNewLine);
    TvxOwned<TastNodeWithList> qualifier = r.New<TastNodeWithList>();
    TTypeTokens(p, qualifier.get()).Fill(r.Sub());
    AConstant->AddNode(std::move(qualifier), false, kNewLine);
}

TvxOwned<TastNode> BuildConstant(P &p, const N &n)
{
    using C = G::constant;
    // The niladic words from CURRENT_DEFAULT_TRANSFORM_GROUP on, as built-in
    // names (CURRENT_TRANSFORM_GROUP_FOR_TYPE takes a name after it).
    static const char *const niladic[] = {"Current_Default_Transform_Group",
                                          "Current_Path",
                                          "Current_Role",
                                          "Current_Transform_Group_For_Type",
                                          "Current_User",
                                          "Session_User",
                                          "System_User",
                                          "User",
                                          "Value",
                                          "Current_Timestamp",
                                          "Current_Date",
                                          "Current_Time",
                                          "LocalTimestamp"};
    // The table is indexed by the distance from the first alternative, so it must follow the
    // grammar's order. This check compares the number of entries only; when alternatives are
    // moved, the names have to be moved by hand.
    static_assert(C::kLOCALTIMESTAMP - C::kCURRENT_DEFAULT_TRANSFORM_GROUP + 1 == std::size(niladic));
    // Indexed by position below: 0 is Null, 1 to 3 the date and time words, 4 to 6 the truth
    // values. Both groups must stay in the order of their grammar alternatives.
    static const char *const keywords[] = {"Null", "Date", "Time", "Timestamp", "True", "False", "Unknown"};
    TvxRuleReader r(p, n);
    TvxOwned<TSQLExpressionConstant> constant = r.New<TSQLExpressionConstant>();
    const int alternative = r.Decision();
    switch (alternative) {
    case C::kInteger:
    case C::kDecimal:
        constant->AddNumber(AnsiBuilders::SharedTokenText(r.Token()), false, kNewLine);
        break;
    case C::kNULL:
        r.Token();
        constant->AddKeyword(QString::fromLatin1(keywords[0]), false, kNewLine);
        break;
    case C::kStringLiteral:
        constant->AddNode(r.Node<TastTokenString>(), false, kNewLine);
        break;
    case C::kDATE:
    case C::kTIME:
    case C::kTIMESTAMP:
        r.Token();
        // Relies on DATE, TIME and TIMESTAMP being consecutive alternatives: for TIME the index is
        // 1 + 1 = 2, "Time".
        constant->AddKeyword(QString::fromLatin1(keywords[1 + alternative - C::kDATE]), false, kNewLine);
        constant->AddSpace(kNewLine);
        constant->AddNode(r.Node<TastTokenString>(), false, kNewLine);
        break;
    case C::kIntervalLiteral:
        FillIntervalLiteral(p, r.Sub(), constant.get());
        break;
    case C::kTRUE:
    case C::kFALSE:
    case C::kUNKNOWN:
        r.Token();
        // The same scheme from index 4 on: UNKNOWN is two after TRUE, so 4 + 2 = 6 gives
        // "Unknown".
        constant->AddKeyword(QString::fromLatin1(keywords[4 + alternative - C::kTRUE]), false, kNewLine);
        break;
    default: {
        // Keeps the index inside the table: an alternative outside the range would take the
        // nearest end. CURRENT_ROLE, two after the first, gives index 2, "Current_Role".
        const int which = qBound(int(C::kCURRENT_DEFAULT_TRANSFORM_GROUP), alternative, int(C::kLOCALTIMESTAMP));
        r.Token();
        constant->AddBuiltin(QString::fromLatin1(niladic[which - C::kCURRENT_DEFAULT_TRANSFORM_GROUP]), false,
                             kNewLine);
        if (which == C::kCURRENT_TRANSFORM_GROUP_FOR_TYPE) {
            // A space keeps the name apart from the word when printed.
            constant->AddSpace(kNewLine);
            constant->AddNode(r.Node<TSQLQualifiedName>(), false, kNewLine);
        }
        break;
    }
    }
    return constant;
}

// Registers the shared ANSI groups first, then the rules that this grammar names or builds itself.
// Rules are given by name as plain text, so the compiler does not notice when a rule is renamed in
// the grammar but not here.
TvxRuleBuilders MakeRuleBuilders()
{
    TvxRuleBuilders builders;
    AnsiBuilders::RegisterSelectBuilders<G::Choices>(builders);
    AnsiBuilders::RegisterFromBuilders<G::Choices>(builders);
    AnsiBuilders::RegisterConditionBuilders<G::Choices>(builders);
    AnsiBuilders::RegisterExpressionBuilders<G::Choices>(builders);
    AnsiBuilders::RegisterSpecialFunctionBuilders<G::Choices>(builders);

    auto reg = [&builders](const char *ARule, TvxRuleBuilderFunction ABuilder, uint64_t AHandsOn = 0) {
        builders.Register(QString::fromLatin1(ARule), ABuilder, AHandsOn);
    };
    reg("SQL2003", AnsiBuilders::BuildStartRule);
    // `expression` is the whole condition here, `expressionLogical` the same.
    reg("expression", AnsiBuilders::BuildLogicalChain<TSQLExpressionOr>, AnsiBuilders::kHandsOn);
    reg("expressionLogical", AnsiBuilders::BuildSubExpression, AnsiBuilders::kHandsOn);
    reg("withClause", AnsiBuilders::BuildWithClause<G::Choices>);
    reg("withClauseItem", AnsiBuilders::BuildWithClauseItem<G::Choices>);
    reg("aliasExpressionList", AnsiBuilders::BuildAliasExpressionList<G::Choices>);
    reg("expressionOverlaps", BuildExpressionOverlaps);
    reg("constant", BuildConstant);
    reg("builtInFunctionName", [](P &p, const N &n) {
        // One name per alternative, in the grammar's order.
        static const char *const names[] = {
            "Position",  "Char_Length",  "Character_Length", "Octet_Length", "Extract",   "Cardinality",
            "Abs",       "Mod",          "Ln",               "Exp",          "Power",     "SqRt",
            "Floor",     "Ceil",         "Ceiling",          "Width_Bucket", "SubString", "Upper",
            "Lower",     "Convert",      "Translate",        "Trim",         "Overlay",   "Normalize",
            "Current_Time", "LocalTime", "Current_Timestamp", "LocalTimestamp", "NullIf", "Coalesce",
            "Set"};
        // The 31 names need kSET to be 30, counting from zero. As this compares only the count,
        // the order of the names must be kept in step with the grammar by hand.
        static_assert(std::size(names) == G::builtInFunctionName::kSET + 1);
        return AnsiBuilders::BuildBuiltInFunctionName(p, n, names, static_cast<int>(std::size(names)));
    });
    reg("dataType", BuildDataType);
    reg("dataTypeUser", AnsiBuilders::BuildSQLTypeUser);
    return builders;
}

} // namespace

// Built on the first call and then shared; the returned reference stays valid until the program's
// statics are destroyed.
const TvxPredicateTable &SQL2003Parser::Predicates()
{
    static const TvxPredicateTable predicates = MakePredicates();
    return predicates;
}

// Loads the grammar once, on first use, and shares it between parsers. Calling Predicates() inside
// the initializer ensures that the predicate table exists before the grammar is loaded with it.
// The bracket setting is made before the grammar is given out, as callers get it as const.
const TvxGrammar &SQL2003Parser::GrammarTables()
{
    static const std::unique_ptr<TvxGrammar> grammar = [] {
        std::unique_ptr<TvxGrammar> g =
            LoadAnsiGrammar(QStringLiteral("SQL2003"), SQL2003Scanner::TokenTable(), Predicates(), G::RuleNames);
        // One bracket level of an expression activates expression,
        // expressionAnd, expressionNot, expressionLogicalTerm, expressionAdd,
        // expressionFactor, expressionUnary and expressionTerm.
        g->SetRulesPerBracketLevel(8);
        return g;
    }();
    return *grammar;
}

// Must be a long-lived static, because the constructor passes its address, not a copy, to the base
// class.
const TvxRuleBuilders &SQL2003Parser::RuleBuilders()
{
    static const TvxRuleBuilders builders = MakeRuleBuilders();
    return builders;
}

// The entry operations run the engine's default entry rules (selectStatement,
// subSelectStatement, dbObject, expression, selectItem, expressionLogical,
// subTableSource, identifier, expressionsList).
SQL2003Parser::SQL2003Parser(TvxBaseScanner *AScanner, TvxBaseSQLContext *ASQLContext)
    : TvxGrammarParser(AScanner, ASQLContext, GrammarTables(), &RuleBuilders())
{
}
