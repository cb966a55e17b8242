// Builders of the value rules of the PostgreSQL grammar: arithmetic, signs
// with the postfix casts, AT TIME ZONE and subscripts, the primary terms,
// calls with FILTER and OVER, the special forms, literals, intervals and data
// types.

#include "dialects/postgresql/PGSQLPars.h"

#include "core/vxASTClauses.h"
#include "core/vxASTExpressions.h"
#include "core/vxASTStatements.h"
#include "core/vxASTTokens.h"
#include "core/vxRuleReader.h"
#include "core/vxSQLContext.h"
#include "dialects/common/vxAnsiBuilders.h"
#include "dialects/postgresql/vxPGSQLNodes.h"
#include "platform/Exception.h"

#include <QHash>

#include <iterator>

namespace {

namespace G = PGSQLGrammar;
using AnsiBuilders::kNewLine;
using P = TvxGrammarParser;
using N = TvxConcreteNode;

// Wraps a flat list of words and nodes as one expression item, so a form kept as a word sequence
// (AT TIME ZONE, a row, a call with FILTER or OVER, POSITION) can stand wherever an operand is
// expected and can itself become the left side of a later suffix or operator.
TvxOwned<TSQLExpressionNodesList> NodesList(TvxRuleReader &r, TvxOwned<TastNodeWithList> AList)
{
    TvxOwned<TSQLExpressionNodesList> node = r.New<TSQLExpressionNodesList>();
    node->Items.Set(std::move(AList));
    return node;
}

// Appends one keyword and no space; callers place AddSpace between words themselves, which is how
// "(" and ")" end up tight against their contents.
void Word(TastNodeWithList *AList, const QString &AWord)
{
    AList->AddKeyword(AWord, false, kNewLine);
}

void Symbol(TastNodeWithList *AList, const char *ASymbol)
{
    AList->AddSymbol(QString::fromLatin1(ASymbol), false, kNewLine);
}

// The arithmetic levels, read in one rule: `expressionUnary` operands under
// "^", then "*", "/" and "%", then "+" and "-", each level left-associative;
// a right operand may be a quantified comparison (ALL/SOME/ANY), which ends
// the tighter levels.

// "^" ( `expressionUnary` | `expressionCompWithSet` ) over ALeft.
TvxOwned<TSQLExpressionItem> ReadPower(TvxRuleReader &r, TvxOwned<TSQLExpressionItem> ALeft)
{
    r.Token(); // ^
    r.Decision(); // an operand or a quantified comparison
    TvxOwned<TSQLExpressionOperatorBinary> bin = r.New<TSQLExpressionOperatorBinary>();
    // The expression built so far becomes the left child, so a chain leans left: for 2 ^ 3 ^ 2 the
    // first step gives (2 ^ 3), which the next step takes as ALeft to give ((2 ^ 3) ^ 2).
    bin->LExpression.Set(std::move(ALeft));
    bin->OperatorObj.Set(r.New<TSQLOperator>(QStringLiteral("^")));
    bin->RExpression.Set(r.Node<TSQLExpressionItem>());
    return bin;
}

// { "^" ( `expressionUnary` | `expressionCompWithSet` ) } over ALeft.
TvxOwned<TSQLExpressionItem> ReadPowers(TvxRuleReader &r, TvxOwned<TSQLExpressionItem> ALeft)
{
    // With no "^" ahead the loop ends at once and ALeft comes back untouched. That lets
    // ReadBinaryStep call this after an operand without knowing whether a power follows.
    while (r.Taken())
        ALeft = ReadPower(r, std::move(ALeft));
    return ALeft;
}

// One operator of a left-associative level and its right operand over
// ALeft: an operand, with the tighter levels AReadTighter reads after it,
// or a quantified comparison.
template <class TReadTighter>
TvxOwned<TSQLExpressionItem> ReadBinaryStep(TvxRuleReader &r, TvxOwned<TSQLExpressionItem> ALeft,
                                            TReadTighter AReadTighter)
{
    r.Decision(); // which operator
    TvxOwned<TSQLOperator> op = r.New<TSQLOperator>(AnsiBuilders::OperatorText(r.Token()));
    // The kind of right operand has to be remembered before the operand is read. After a
    // quantified comparison the grammar has no tighter loops, so running AReadTighter there would
    // ask Taken() for a choice that belongs to the enclosing loop and put the reader out of step.
    const bool operand = r.Decision() == G::arithmeticTail::kExpressionUnary;
    TvxOwned<TSQLExpressionOperatorBinary> bin = r.New<TSQLExpressionOperatorBinary>();
    bin->LExpression.Set(std::move(ALeft));
    bin->OperatorObj.Set(std::move(op));
    TvxOwned<TSQLExpressionItem> right = r.Node<TSQLExpressionItem>();
    // The tighter operators are gathered onto the right operand before it is attached, which is
    // what gives precedence. In a + b * c the "+" step reads b, ReadFactor extends it to (b * c),
    // and the result is a + (b * c).
    bin->RExpression.Set(operand ? AReadTighter(r, std::move(right)) : std::move(right));
    return bin;
}

// { ( "*" | "/" | "%" ) ( `expressionUnary` powers | `expressionCompWithSet` ) } over ALeft.
TvxOwned<TSQLExpressionItem> ReadProducts(TvxRuleReader &r, TvxOwned<TSQLExpressionItem> ALeft)
{
    // ReadPowers is the tighter level here, so a * b ^ c becomes a * (b ^ c), while a * b / c
    // loops twice and becomes (a * b) / c.
    while (r.Taken())
        ALeft = ReadBinaryStep(r, std::move(ALeft), ReadPowers);
    return ALeft;
}

// An operand with its powers and products.
TvxOwned<TSQLExpressionItem> ReadFactor(TvxRuleReader &r, TvxOwned<TSQLExpressionItem> AOperand)
{
    // The nesting follows the order of the text: the powers directly after the operand are read
    // first, and their result is the left operand of the products. Both calls advance the same
    // reader, so they can't be swapped.
    return ReadProducts(r, ReadPowers(r, std::move(AOperand)));
}

// { ( "+" | "-" ) ( `expressionUnary` powers products | `expressionCompWithSet` ) } over ALeft.
TvxOwned<TSQLExpressionItem> ReadSums(TvxRuleReader &r, TvxOwned<TSQLExpressionItem> ALeft)
{
    while (r.Taken())
        ALeft = ReadBinaryStep(r, std::move(ALeft), ReadFactor);
    return ALeft;
}

// `arithmeticTail` over ALeft: the first operator chooses the alternative,
// the looser levels' loops follow it.
static_assert(G::windowArithmeticTail::kWindowExpressionUnary == G::arithmeticTail::kExpressionUnary &&
              G::frameExpressionAdd::kExpressionUnary == G::arithmeticTail::kExpressionUnary);
// Serves `arithmeticTail` and `windowArithmeticTail` alike, since BuildExpressionAdd is registered
// for both levels. ReadBinaryStep compares the operand choice with arithmeticTail's number
// whichever rule the node came from, also for the loops of `frameExpressionAdd`; the assertion
// above keeps those numbers equal.
TvxOwned<TSQLExpressionItem> ReadArithmeticTail(P &p, const N &n, TvxOwned<TSQLExpressionItem> ALeft)
{
    using T = G::arithmeticTail;
    TvxRuleReader r(p, n);
    switch (r.Decision()) {
    case T::kPower:
        // The first "^" is part of the chosen alternative, so ReadPower runs without asking
        // Taken(); the loops come after it. For 2 ^ 3 * 4 + 5 this line gives ((2 ^ 3) * 4), and
        // ReadSums below adds the 5 on top.
        ALeft = ReadProducts(r, ReadPowers(r, ReadPower(r, std::move(ALeft))));
        break;
    case T::kProduct:
        // The left operand needs no power loop here: had a "^" followed it, the first alternative
        // would have been chosen. Powers can still follow the right operand, and ReadBinaryStep
        // reads those.
        ALeft = ReadProducts(r, ReadBinaryStep(r, std::move(ALeft), ReadPowers));
        break;
    default:
        // Products after the first "+" or "-" belong to its right operand, hence ReadFactor. In a
        // + b * c - d this step gives a + (b * c), then ReadSums makes it (a + (b * c)) - d.
        ALeft = ReadBinaryStep(r, std::move(ALeft), ReadFactor);
        break;
    }
    return ReadSums(r, std::move(ALeft));
}

// `expressionUnary` [ `arithmeticTail` ]: an operand without operators is
// handed on as it is.
TvxOwned<TastNode> BuildExpressionAdd(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLExpressionItem> left = r.Node<TSQLExpressionItem>();
    if (!r.Taken())
        return left;
    // The tail's rule starts at the operator and has no left operand of its own, so the operand
    // built here is passed in. This is why the tail can't be built alone and is registered with
    // BuildNothing.
    return ReadArithmeticTail(p, r.Sub(), std::move(left));
}

// The arithmetic levels as loops after the first operand (the value of a
// window's frame bound).
TvxOwned<TastNode> BuildExpressionAddLoops(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    // This rule holds all its loops itself, with no tail node, so one reader serves the operand
    // and the three levels. The calls must keep this nesting: operand, powers, products, then
    // sums.
    return ReadSums(r, ReadFactor(r, r.Node<TSQLExpressionItem>()));
}

// A prefix sign, or a term with its casts, then its AT TIME ZONE, then its
// subscripts and slices.
// "::" `SQLType` over ANode.
TvxOwned<TSQLExpressionItem> ReadCast(TvxRuleReader &r, TvxOwned<TSQLExpressionItem> ANode)
{
    r.Token(); // ::
    TvxOwned<TSQLExpressionCastOperator> cast = r.New<TSQLExpressionCastOperator>();
    // Each cast takes the whole expression before it, so x::int::text is a cast to text whose
    // operand is the cast of x to int.
    cast->LExpression.Set(std::move(ANode));
    cast->CastToType.Set(r.Node<TSQLType>());
    return cast;
}

// AT TIME ZONE `expressionTerm` over ANode.
TvxOwned<TSQLExpressionItem> ReadAtTimeZone(TvxRuleReader &r, TvxOwned<TSQLExpressionItem> ANode)
{
    // The three words are read to move the reader on, but their text is dropped: the list gets the
    // fixed spellings below, whatever letter case the source used.
    r.Token(); // AT
    r.Token(); // TIME
    r.Token(); // ZONE
    TvxOwned<TastNodeWithList> list = r.New<TastNodeWithList>();
    list->Add(std::move(ANode));
    for (const char *word : {"At", "Time", "Zone"}) {
        list->AddSpace(kNewLine);
        Word(list.get(), QString::fromLatin1(word));
    }
    list->AddSpace(kNewLine);
    list->Add(r.Node<TSQLExpressionItem>());
    // The zone and its operand become one item, so a second AT TIME ZONE or a subscript applies to
    // the converted value as a whole and not to the zone expression.
    return NodesList(r, std::move(list));
}

// "[" `expression` [ ":" `expression` ] "]" over ANode.
TvxOwned<TSQLExpressionItem> ReadSubscript(TvxRuleReader &r, TvxOwned<TSQLExpressionItem> ANode)
{
    r.Token(); // [
    TvxOwned<TPGSQLExpressionArraySelection> selection = r.New<TPGSQLExpressionArraySelection>();
    selection->LExpression.Set(std::move(ANode));
    selection->BeginIndex.Set(r.Node<TSQLExpressionItem>());
    // EndIndex is set for a slice and left unset for a plain index: a[1:3] has both bounds, a[1]
    // has BeginIndex alone. The ":" itself is not stored.
    if (r.Taken()) {
        r.Token(); // :
        selection->EndIndex.Set(r.Node<TSQLExpressionItem>());
    }
    r.Token(); // ]
    return selection;
}

// `termSuffixes` over ATerm: casts, then AT TIME ZONE, then subscripts, the
// first of them choosing the alternative.
TvxOwned<TSQLExpressionItem> ReadTermSuffixes(P &p, const N &n, TvxOwned<TSQLExpressionItem> ATerm)
{
    using T = G::termSuffixes;
    TvxRuleReader r(p, n);
    TvxOwned<TSQLExpressionItem> node = std::move(ATerm);
    // The three kinds of suffix have a fixed order in this rule, and each alternative starts at
    // the first kind present. Its first suffix is read without Taken(); further ones of the same
    // kind, and the kinds after it, are optional loops.
    switch (r.Decision()) {
    case T::kCast:
        node = ReadCast(r, std::move(node));
        while (r.Taken())
            node = ReadCast(r, std::move(node));
        // Both loops are asked in turn even when the first finds nothing more, because each is a
        // separate choice in the rule. For ts::timestamp AT TIME ZONE 'UTC' the cast is built
        // first and becomes the left part of the zone list.
        while (r.Taken())
            node = ReadAtTimeZone(r, std::move(node));
        break;
    case T::kAtTimeZone:
        node = ReadAtTimeZone(r, std::move(node));
        while (r.Taken())
            node = ReadAtTimeZone(r, std::move(node));
        break;
    default:
        node = ReadSubscript(r, std::move(node));
        break;
    }
    // Subscripts come last in all the alternatives, so this loop is shared. In a[1][2] the default
    // case reads [1] and the loop reads [2], giving a selection of 2 over the selection of 1.
    while (r.Taken())
        node = ReadSubscript(r, std::move(node));
    return node;
}

TvxOwned<TastNode> BuildExpressionUnary(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    if (r.Decision() == G::expressionUnary::kPrefix) {
        // The returned choice isn't needed, as the operator's text comes from the token, but it
        // has to be read to stay in step with the rule.
        r.Decision(); // - or +
        TvxOwned<TSQLExpressionOperatorPrefix> prefix =
            r.New<TSQLExpressionOperatorPrefix>(AnsiBuilders::OperatorText(r.Token()));
        prefix->LExpression.Set(r.Node<TSQLExpressionItem>());
        return prefix;
    }
    // A term without suffixes is handed on as it is (the parser builds it
    // in place).
    TvxOwned<TSQLExpressionItem> node = r.Node<TSQLExpressionItem>();
    if (!r.Taken())
        return node;
    // As with the arithmetic tail, the suffix rule has no operand of its own, so the built term is
    // moved in and the suffixes are wrapped around it.
    return ReadTermSuffixes(p, r.Sub(), std::move(node));
}

// { "." `identifier` }: field selections over ANode.
TvxOwned<TSQLExpressionItem> ReadFieldSelections(TvxRuleReader &r, TvxOwned<TSQLExpressionItem> ANode)
{
    while (r.Taken()) {
        r.Token(); // .
        TvxOwned<TSQLExpressionFieldSelection> field = r.New<TSQLExpressionFieldSelection>();
        field->LExpression.Set(std::move(ANode));
        field->FieldName.Set(r.Node<TastTokenIdentifier>());
        // The new selection becomes the operand of the next one, so (rec).a.b is the field b of
        // the field a of the brackets. Without a "." the node is returned unchanged.
        ANode = std::move(field);
    }
    return ANode;
}

// Writes into the caller's list instead of returning a node. BuildExpressionTerm passes a list
// that already holds the call and a space, while the builder registered for "filterExpression"
// passes an empty one.
void FillFilter(P &p, const N &n, TastNodeWithList *AList)
{
    TvxRuleReader r(p, n);
    r.Token(); // FILTER
    r.Token(); // (
    r.Token(); // WHERE
    Word(AList, QStringLiteral("Filter"));
    Symbol(AList, "(");
    Word(AList, QStringLiteral("Where"));
    AList->AddSpace(kNewLine);
    AList->Add(r.Node<TSQLExpressionItem>());
    r.Token(); // )
    Symbol(AList, ")");
}

void FillOver(P &p, const N &n, TastNodeWithList *AList)
{
    TvxRuleReader r(p, n);
    r.Token(); // OVER
    Word(AList, QStringLiteral("Over"));
    AList->AddSpace(kNewLine);
    // A bracketed window definition is built as a list and placed between the symbols; the other
    // form is the bare name of a window, as in sum(x) OVER w, and is kept as an identifier.
    if (r.Decision() == G::analyticExpression::kLParen) {
        r.Token();
        Symbol(AList, "(");
        AList->Add(r.Node<TastNodeWithList>());
        r.Token();
        Symbol(AList, ")");
    } else {
        AList->Add(r.Node<TastTokenIdentifier>());
    }
}

// Also registered for `windowExpressionTerm`, although the cases are named after `expressionTerm`.
// Both rules therefore have to number their alternatives alike, and a change to one has to be made
// to the other.
TvxOwned<TastNode> BuildExpressionTerm(P &p, const N &n)
{
    using T = G::expressionTerm;
    TvxRuleReader r(p, n);
    switch (r.Decision()) {
    case T::kPrefix: {
        const int which = r.Decision();
        // An operator given by the `SQLOperator` rule already arrives as a node; a single operator
        // token has to be turned into one from its text. Both go into OperatorObj, so later code
        // sees one shape.
        TvxOwned<TSQLOperator> op = which == T::kSQLOperator
                                        ? r.Node<TSQLOperator>()
                                        : r.New<TSQLOperator>(AnsiBuilders::OperatorText(r.Token()));
        TvxOwned<TSQLExpressionOperatorPrefix> prefix = r.New<TSQLExpressionOperatorPrefix>();
        prefix->OperatorObj.Set(std::move(op));
        prefix->LExpression.Set(r.Node<TSQLExpressionItem>());
        return prefix;
    }
    case T::kBrackets: {
        r.Token(); // (
        TvxOwned<TSQLExpressionItem> first = r.Node<TSQLExpressionItem>();
        // Brackets and rows start the same way, and only the token after the first expression
        // tells them apart: (a) keeps its brackets as a node and may be followed by field
        // selections, (a, b) becomes a word list.
        if (r.Decision() == T::kRParen) {
            r.Token(); // )
            TvxOwned<TSQLExpressionBrackets> brackets = r.New<TSQLExpressionBrackets>();
            brackets->LExpression.Set(std::move(first));
            return ReadFieldSelections(r, std::move(brackets));
        }
        // A row: ( a, b, ... ).
        TvxOwned<TastNodeWithList> list = r.New<TastNodeWithList>();
        Symbol(list.get(), "(");
        list->Add(std::move(first));
        // The choice above has already established that a comma follows, so the body runs once
        // before Taken() is asked. A row built here therefore has at least two items.
        do {
            r.Token(); // ,
            Symbol(list.get(), ",");
            list->AddSpace(kNewLine);
            list->Add(r.Node<TSQLExpressionItem>());
        } while (r.Taken());
        r.Token(); // )
        Symbol(list.get(), ")");
        return NodesList(r, std::move(list));
    }
    case T::kPositional: {
        r.Token(); // $
        const QString digits = r.TokenText();
        bool ok = false;
        const int number = digits.toInt(&ok);
        // toInt reports failure when the digits don't fit an int: $2147483647 is accepted,
        // $2147483648 is not. Throwing stops such a number from being stored as the 0 that toInt
        // returns on failure.
        if (!ok)
            throw vxplatform::Exception(QStringLiteral("Parameter number $%1 is too large").arg(digits));
        TvxOwned<TPGSQLPositionalParam> param = r.New<TPGSQLPositionalParam>();
        param->ParamNum = number;
        return ReadFieldSelections(r, std::move(param));
    }
    case T::kColumn: {
        // The name's concrete node is only noted here, because what it becomes depends on whether
        // ".*" follows. For t.* the built name is assigned to a database object and makes a table
        // row; for t.c it becomes the column of a column expression.
        const N &sub = r.Sub();
        if (r.Taken()) {
            // name.* : the row of a table.
            r.Token(); // .*
            TvxOwned<TSQLExpressionTableRow> row = r.New<TSQLExpressionTableRow>();
            TvxOwned<TastNode> name = p.Build(sub);
            TvxOwned<TSQLDatabaseObject> object = r.New<TSQLDatabaseObject>();
            object->Assign(name.get());
            row->ObjectName.Set(std::move(object));
            return row;
        }
        TvxOwned<TSQLExpressionColumn> column = r.New<TSQLExpressionColumn>();
        TvxOwned<TastNode> name = p.Build(sub);
        // The name rule is expected to give a column object here; this is checked before the cast
        // below relies on it.
        VX_ASSERT(name && TvxRuleReader::IsA<TSQLObjectColumn>(name.get()));
        column->Column.Set(vxOwnedCast<TSQLObjectColumn>(std::move(name)));
        return column;
    }
    case T::kFunction: {
        TvxOwned<TSQLExpressionItem> node = r.Node<TSQLExpressionItem>();
        // FILTER and OVER are two separate optional parts in this order. A missing FILTER must not
        // end the loop, since OVER may still follow, hence continue. For sum(x) FILTER (WHERE x >
        // 0) OVER w the first pass wraps the call with its filter, and the second wraps that item
        // with "Over w".
        for (int suffix = 0; suffix < 2; ++suffix) {
            if (!r.Taken())
                continue;
            TvxOwned<TastNodeWithList> list = r.New<TastNodeWithList>();
            list->Add(std::move(node));
            list->AddSpace(kNewLine);
            if (suffix == 0)
                FillFilter(p, r.Sub(), list.get());
            else
                FillOver(p, r.Sub(), list.get());
            node = NodesList(r, std::move(list));
        }
        return node;
    }
    case T::kSubQuery: {
        r.Token(); // (
        TvxOwned<TSQLExpressionSelect> select = r.New<TSQLExpressionSelect>();
        select->SubQuery.Set(r.Node<TSQLSubSelectStatement>());
        r.Token(); // )
        return select;
    }
    case T::kEXISTS: {
        r.Token(); // EXISTS
        r.Token(); // (
        TvxOwned<TSQLExpressionExists> exists = r.New<TSQLExpressionExists>();
        exists->SubQuery.Set(r.Node<TSQLSubSelectStatement>());
        r.Token(); // )
        return exists;
    }
    default:
        // The remaining alternatives consist of one sub-rule, whose node is the term as it is.
        return r.Node<TSQLExpressionItem>();
    }
}

TvxOwned<TastNode> BuildExpressionParameter(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    const int alternative = r.Decision();
    const QString symbol = alternative == G::expressionParameter::kColonParameter ? QStringLiteral(":")
                           : alternative == G::expressionParameter::kAtVariable   ? QStringLiteral("@")
                                                                                   : QStringLiteral("?");
    const QString text = r.TokenText();
    TvxOwned<TSQLExpressionParameter> param = r.New<TSQLExpressionParameter>();
    param->Symbol.Set(r.New<TastTokenSymbol>(symbol));
    // The token's text includes its leading sign, so the name is what follows the first character:
    // ":id" gives the symbol ":" and the name "id". A lone "?" has size 1 and gets no Name.
    if (text.size() > 1)
        param->Name.Set(r.New<TastToken>(text.mid(1)));
    return param;
}

// --- calls and special forms -------------------------------------------------------------

// A one-part unquoted name of a built-in function becomes the built-in name
// as the dialect's list spells it (the spelling it is written back in).
void NormalizeBuiltinName(TvxRuleReader &r, TSQLQualifiedName *AName)
{
    // A qualified name such as myschema.lower is left alone, because its last part need not mean
    // the built-in function.
    if (AName->Count() != 1)
        return;
    auto *id = dynamic_cast<TastTokenIdentifier *>(AName->Items(0));
    // A quoted name keeps its exact spelling, so it must not be replaced by the list's.
    if (!id || id->CaseSensitive())
        return;
    const QString spelling = PGSQLBuiltinFunctionSpelling(id->Token());
    if (spelling.isEmpty())
        return;
    // id points at a part of AName and must not be used from here on. The spelling was taken as a
    // separate string before the name is emptied.
    AName->Clear();
    AName->AddName(TastTokenBuiltin::Create(r.Ctx(), spelling));
}

// The name's only part when it is a plain identifier token (no link, no
// other class), else nil.
TastTokenIdentifier *LoneIdentifier(TSQLQualifiedName *AName)
{
    if (AName->Count() != 1 || AName->DBLink)
        return nullptr;
    TastToken *part = AName->Items(0);
    // Compares the class itself, so a derived identifier class is refused, where dynamic_cast in
    // NormalizeBuiltinName would accept it. The parser's store is keyed by text and case flag
    // alone, and a derived part could carry more than that.
    return &part->ClassType() == &TastTokenIdentifier::StaticClass() ? static_cast<TastTokenIdentifier *>(part)
                                                                      : nullptr;
}

// NormalizeIfAggregate of the context for the lists a call's name is looked
// up in. What the context makes of a one-identifier name depends on the
// name's text and case flag alone, and stays the same through a parse: a
// name it turned into one built-in token is kept by the parser, and a later
// call with the same name gets that token anew (what the context's copy of
// its entry would be: the same class, text and position, no data) without
// the search and the copy.
bool NormalizeAggregateName(P &p, TvxBaseSQLContext *AContext, TSQLQualifiedName *AName)
{
    constexpr unsigned kLists =
        TvxBaseSQLContext::alPrefixed | TvxBaseSQLContext::alOneParam | TvxBaseSQLContext::alMultiParam;
    auto *parser = dynamic_cast<PGSQLParser *>(&p);
    TastTokenIdentifier *id = parser ? LoneIdentifier(AName) : nullptr;
    // With another kind of parser, or a name that is not a lone identifier, the store can't be
    // used and the context does the whole work.
    if (!id)
        return AContext->NormalizeIfAggregate(AName, kLists);
    if (const PGSQLParser::TKnownAggregate *known = parser->KnownAggregate(id->Token(), id->CaseSensitive())) {
        TvxOwned<TastTokenBuiltin> token = TastTokenBuiltin::New(AContext, known->Spelling);
        // The position is taken from the stored token, not from the name at this place in the
        // text, so a repeated call gets the same token the context gave the first time.
        token->SetPosition(known->Position);
        AName->Clear();
        AName->AddName(token.release());
        return true;
    }
    // Both values are copied before the context is asked, since it may replace the very part id
    // points at. They form the key under which the result is kept.
    const QString text = id->Token();
    const bool caseSensitive = id->CaseSensitive();
    // A name that is no aggregate is not remembered, so each later call with that name asks the
    // context again.
    if (!AContext->NormalizeIfAggregate(AName, kLists))
        return false;
    // The result is kept only if its spelling and position are enough to make it again: one part,
    // no link, exactly the built-in token class, and neither data nor used objects attached.
    // Anything else stays valid for this call but is looked up afresh next time.
    if (AName->Count() == 1 && !AName->DBLink) {
        TastToken *made = AName->Items(0);
        if (&made->ClassType() == &TastTokenBuiltin::StaticClass() && !made->Data && !made->UsedDatabaseObjects() &&
            !made->UsedDatabaseObjectColumns())
            parser->KeepAggregate({text, caseSensitive, made->Token(), made->Position()});
    }
    return true;
}

// A call. An aggregate name (prefixed, one-parameter, multi-parameter or a
// custom aggregate of the catalog), "*", and any call written with DISTINCT
// or an ORDER BY give an aggregate node, which keeps them; other calls give a
// function node.
TvxOwned<TastNode> BuildSQLFunction(P &p, const N &n)
{
    using F = G::SQLFunction;
    TvxRuleReader r(p, n);
    r.Decision(); // built-in or qualified name
    TvxOwned<TSQLQualifiedName> name = r.Node<TSQLQualifiedName>();
    r.Token(); // (
    TvxOwned<TSQLExpressionItem> result;
    if (r.Decision() == F::kStar) {
        r.Token(); // *
        // Params stays unset in this branch, and that is what makes the aggregate print "*". The
        // name is used as its rule built it; neither of the two normalizing functions runs here.
        TvxOwned<TSQLExpressionAggregate> aggregate = r.New<TSQLExpressionAggregate>();
        aggregate->Name.Set(std::move(name));
        result = std::move(aggregate);
    } else {
        bool distinct = false;
        if (r.Taken()) {
            // A written ALL is read but leaves no trace of its own: sum(ALL x) ends up with ppAll
            // just as sum(x) does, and a non-aggregate f(ALL x) becomes a plain function call.
            distinct = r.Decision() == F::kDISTINCT;
            r.Token(); // ALL or DISTINCT
        }
        TvxOwned<TSQLExpressionsList> params = r.Node<TSQLExpressionsList>();
        TvxOwned<TSQLOrderByClause> orderBy;
        if (r.Taken())
            orderBy = r.Node<TSQLOrderByClause>();
        TvxBaseSQLContext *context = p.SQLContext();
        // An aggregate's name takes the spelling of the dialect's list.
        bool aggregate = false;
        // The context can look a name up and respell it only when it has a syntax provider.
        // Otherwise IsAggregateName decides, and it may be handed a null context.
        if (context && context->SyntaxProvider())
            aggregate = NormalizeAggregateName(p, context, name.get());
        else
            aggregate = AnsiBuilders::IsAggregateName(context, name.get());
        // Tried only after the aggregate lookup has failed, so an aggregate keeps the name that
        // lookup gave it.
        if (!aggregate)
            NormalizeBuiltinName(r, name.get());
        // DISTINCT and ORDER BY have a place only in the aggregate node, so f(DISTINCT x) becomes
        // one even when f is unknown. Building a function node for it would lose the word when the
        // statement is written back.
        if (aggregate || distinct || orderBy) {
            TvxOwned<TSQLExpressionAggregate> node = r.New<TSQLExpressionAggregate>();
            node->Name.Set(std::move(name));
            // An empty argument list stays one: without a list the aggregate
            // prints "*" (count() is no count(*)).
            node->Params.Set(params ? std::move(params) : r.New<TSQLExpressionsList>());
            node->Prefix = distinct ? ppDistinct : ppAll;
            node->OrderBy.Set(std::move(orderBy));
            result = std::move(node);
        } else {
            TvxOwned<TSQLExpressionFunction> function = r.New<TSQLExpressionFunction>();
            function->Name.Set(std::move(name));
            function->Params.Set(std::move(params));
            result = std::move(function);
        }
    }
    r.Token(); // )
    return result;
}

TvxOwned<TastNode> BuildCaseFunction(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    r.Token(); // CASE
    TvxOwned<TSQLExpressionCaseFunction> node = r.New<TSQLExpressionCaseFunction>();
    // The value is there in CASE x WHEN 1 THEN ... and absent in CASE WHEN x = 1 THEN ..., where
    // Value stays unset and each test is a condition of its own.
    if (r.Taken())
        node->Value.Set(r.Node<TSQLExpressionItem>());
    // At least one WHEN is required, so the first branch is read before Taken() is asked. Test and
    // result are read in separate statements because the reader must meet them in the order of the
    // text.
    do {
        r.Token(); // WHEN
        TvxOwned<TSQLExpressionItem> test = r.Node<TSQLExpressionItem>();
        r.Token(); // THEN
        TvxOwned<TSQLExpressionItem> result = r.Node<TSQLExpressionItem>();
        node->AddBranch(std::move(test), std::move(result));
    } while (r.Taken());
    // This is a new question to the rule: the loop's last Taken() said that no WHEN follows, and
    // this one says whether ELSE does. Without ELSE, ElseExpression stays unset.
    if (r.Taken()) {
        r.Token(); // ELSE
        node->ElseExpression.Set(r.Node<TSQLExpressionItem>());
    }
    r.Token(); // END
    return node;
}

// SUBSTRING "(" a ( FROM b [ ( FOR | "," ) c ] | "," b FOR c ) ")"
TvxOwned<TastNode> BuildSubstringFunction(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    r.Token(); // SUBSTRING
    r.Token(); // (
    TvxOwned<TSQLExpressionFunctionSubString> function = r.New<TSQLExpressionFunctionSubString>();
    TvxOwned<TSQLExpressionsList> params = r.New<TSQLExpressionsList>();
    params->Add(r.Node<TSQLExpressionItem>());
    const bool from = r.Decision() == G::substringFunction::kFROM;
    r.Token(); // FROM or ,
    params->Add(r.Node<TSQLExpressionItem>());
    // In the comma form the third argument is mandatory, so there is no optional part to ask
    // about, and the short circuit keeps Taken() from being called. In the FROM form it is asked:
    // SUBSTRING(s FROM 2) gives two parameters, SUBSTRING(s FROM 2 FOR 3) gives s, 2 and 3.
    if (!from || r.Taken()) {
        // After FROM the third argument may be introduced by FOR or by a comma, a choice the comma
        // form doesn't have. Its result is unused, but it must be read before the token.
        if (from)
            r.Decision();
        r.Token(); // FOR or ,
        params->Add(r.Node<TSQLExpressionItem>());
    }
    r.Token(); // )
    function->Params.Set(std::move(params));
    return function;
}

// "[" elements "]" into a list.
void FillArrayElements(TvxRuleReader &r, TastNodeWithList *AList)
{
    // The caller has already read the "[" token, so only its symbol is written here, while the
    // closing "]" is both read and written below. At least one element is expected.
    Symbol(AList, "[");
    // An element is an expression or a nested bracket list. Node<TastNode> takes either, so the
    // choice is read only to move on.
    r.Decision();
    AList->Add(r.Node<TastNode>());
    while (r.Taken()) {
        r.Token(); // ,
        Symbol(AList, ",");
        AList->AddSpace(kNewLine);
        r.Decision();
        AList->Add(r.Node<TastNode>());
    }
    r.Token(); // ]
    Symbol(AList, "]");
}

TvxOwned<TastNode> BuildArrayConstructor(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    r.Token(); // ARRAY
    TvxOwned<TastNodeWithList> list = r.New<TastNodeWithList>();
    Word(list.get(), QStringLiteral("Array"));
    // ARRAY is followed either by elements in square brackets or by a subquery in round ones. Both
    // end in the same kind of list, starting with the word "Array".
    if (r.Decision() == G::arrayConstructor::kLBracket) {
        r.Token(); // [
        FillArrayElements(r, list.get());
    } else {
        r.Token(); // (
        Symbol(list.get(), "(");
        list->Add(r.Node<TSQLSubSelectStatement>());
        r.Token(); // )
        Symbol(list.get(), ")");
    }
    return NodesList(r, std::move(list));
}

TvxOwned<TastNode> BuildArrayConstructorInternal(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    r.Token(); // [
    TvxOwned<TastNodeWithList> list = r.New<TastNodeWithList>();
    FillArrayElements(r, list.get());
    // Returned as a bare list, not wrapped by NodesList, because it goes straight into the outer
    // constructor's list. For ARRAY[[1, 2], [3, 4]] the outer list holds the word, the brackets, a
    // comma and two such inner lists.
    return list;
}

TvxOwned<TastNode> BuildPositionFunction(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    r.Token(); // POSITION
    r.Token(); // (
    TvxOwned<TastNodeWithList> list = r.New<TastNodeWithList>();
    // The whole call is kept as words because IN separates its operands, which an ordinary
    // parameter list has no place for. The name is added as a built-in and not as a keyword,
    // unlike "In" further down.
    list->AddBuiltin(QStringLiteral("Position"), false, kNewLine);
    Symbol(list.get(), "(");
    list->Add(r.Node<TSQLExpressionItem>());
    r.Token(); // IN
    list->AddSpace(kNewLine);
    Word(list.get(), QStringLiteral("In"));
    list->AddSpace(kNewLine);
    list->Add(r.Node<TSQLExpressionItem>());
    r.Token(); // )
    Symbol(list.get(), ")");
    return NodesList(r, std::move(list));
}

TvxOwned<TastNode> BuildExtractExpression(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    r.Token(); // EXTRACT
    r.Token(); // (
    TvxOwned<TastNodeWithList> list = r.New<TastNodeWithList>();
    list->AddBuiltin(QStringLiteral("Extract"), false, kNewLine);
    Symbol(list.get(), "(");
    // The field is built by its own rule as a keyword token, not as an expression, so it is taken
    // here as a general node.
    list->Add(r.Node<TastNode>());
    r.Token(); // FROM
    list->AddSpace(kNewLine);
    Word(list.get(), QStringLiteral("From"));
    list->AddSpace(kNewLine);
    list->Add(r.Node<TSQLExpressionItem>());
    r.Token(); // )
    Symbol(list.get(), ")");
    return NodesList(r, std::move(list));
}

TvxOwned<TastNode> BuildLengthExpression(P &p, const N &n)
{
    static const char *const names[] = {"Char_Length", "Character_Length", "Octet_Length", "Bit_Length"};
    TvxRuleReader r(p, n);
    // The names above must stand in the order of the rule's alternatives, as the choice is used
    // directly as the index. The bound keeps the index within 0 to 3.
    const int which = qBound(0, r.Decision(), 3);
    r.Token();
    r.Token(); // (
    TvxOwned<TastNodeWithList> list = r.New<TastNodeWithList>();
    list->AddBuiltin(QString::fromLatin1(names[which]), false, kNewLine);
    Symbol(list.get(), "(");
    list->Add(r.Node<TSQLExpressionItem>());
    r.Token(); // )
    Symbol(list.get(), ")");
    return NodesList(r, std::move(list));
}

// The one sub-rule of the alternative taken.
TvxOwned<TastNode> BuildChosenSubRule(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    // Read only to reach the sub-rule; the same builder then serves whichever alternative was
    // taken.
    r.Decision();
    return r.Node<TastNode>();
}

// --- literals, fields and types ---------------------------------------------------------

// The spelling of a type word as the builder writes it.
QString TypeWord(const QString &AWord)
{
    // Filled once, on the first call, and keyed by the lower-case word. TIMESTAMPTZ and
    // timestamptz both come out as "TimeStampTZ"; a word not in the list is returned as it was
    // written.
    static const QHash<QString, QString> spellings = [] {
        QHash<QString, QString> h;
        for (const char *w :
             {"BigInt", "Int8", "BigSerial", "Serial8", "Int4", "Bool", "Box", "ByteA", "cidr", "Circle", "Date",
              "Double", "Precision", "Float8", "INet", "Line", "LSeg", "MACAddr", "Money", "Path", "Point", "Polygon",
              "Float4", "SmallInt", "Int2", "Serial", "Serial4", "TimeTZ", "TimeStampTZ", "Bit", "Varying", "VarBit",
              "Char", "Character", "NChar", "NVarChar", "Binary", "VarBinary", "Interval", "Float", "VarChar",
              "Decimal", "Numeric", "Time", "TimeStamp", "Without", "With", "Zone"}) {
            const QString spelled = QString::fromLatin1(w);
            h.insert(spelled.toLower(), spelled);
        }
        return h;
    }();
    return spellings.value(AWord.toLower(), AWord);
}

// Reads one token per call, so callers make exactly one call for each type word in the text.
// ASpaceBefore is false for the first word of a type and true for those after it.
void AddTypeWord(TvxRuleReader &r, TastNodeWithList *AList, bool ASpaceBefore)
{
    if (ASpaceBefore)
        AList->AddSpace(kNewLine);
    Word(AList, TypeWord(r.TokenText()));
}

// "(" *integer* ")"
void FillTypePrecision(P &p, const N &n, TastNodeWithList *AList)
{
    TvxRuleReader r(p, n);
    AnsiBuilders::AddBracketedNumber(r, AList);
}

// ( WITHOUT | WITH ) TIME ZONE
void FillTypeTimeZone(P &p, const N &n, TastNodeWithList *AList)
{
    TvxRuleReader r(p, n);
    r.Decision();
    // WITH or WITHOUT, TIME and ZONE, one call each. All three take a space before them because a
    // type word or a closing bracket already stands in the list.
    AddTypeWord(r, AList, true);
    AddTypeWord(r, AList, true);
    AddTypeWord(r, AList, true);
}

TvxOwned<TastNode> BuildSQLType(P &p, const N &n)
{
    using T = G::SQLType;
    TvxRuleReader r(p, n);
    const int alternative = r.Decision();
    // A user type comes from its own rule as a finished node and is returned as it is; the rest of
    // the function collects standard types word by word.
    if (alternative == T::kSQLTypeUser)
        return r.Node<TSQLType>();
    TvxOwned<TSQLTypeStandard> type = r.New<TSQLTypeStandard>();
    TvxOwned<TastNodeWithList> list = r.New<TastNodeWithList>();
    switch (alternative) {
    case T::kSimple:
        if (r.Decision() == T::kDOUBLE) {
            AddTypeWord(r, list.get(), false);
            AddTypeWord(r, list.get(), true); // PRECISION
        } else {
            AddTypeWord(r, list.get(), false);
        }
        break;
    case T::kSized: {
        switch (r.Decision()) {
        case T::kBIT:
            AddTypeWord(r, list.get(), false);
            if (r.Taken())
                AddTypeWord(r, list.get(), true); // VARYING
            break;
        case T::kCharacter:
            // Several words share this alternative, so one more choice has to be read before the
            // word itself. BIT above is a case of its own and has no such choice.
            r.Decision();
            AddTypeWord(r, list.get(), false);
            if (r.Taken())
                AddTypeWord(r, list.get(), true); // VARYING
            break;
        case T::kBinaryVarying:
            AddTypeWord(r, list.get(), false);
            AddTypeWord(r, list.get(), true);
            break;
        default:
            AddTypeWord(r, list.get(), false);
            break;
        }
        // The size follows the optional VARYING, so it is read after the inner switch and shared
        // by its cases. "character varying(20)" gives the words Character and Varying, then the
        // bracketed 20.
        if (r.Taken())
            FillTypePrecision(p, r.Sub(), list.get());
        break;
    }
    case T::kPrecise:
        r.Decision();
        AddTypeWord(r, list.get(), false);
        // The size is mandatory in this alternative, so Taken() is not asked. The same holds for
        // the brackets of the decimal, sized time and zoned alternatives below.
        FillTypePrecision(p, r.Sub(), list.get());
        break;
    case T::kDecimal:
        r.Decision();
        AddTypeWord(r, list.get(), false);
        r.Token(); // (
        Symbol(list.get(), "(");
        list->AddNumber(r.TokenText(), false, kNewLine);
        // The scale is optional: numeric(10, 2) gives both numbers, numeric(10) only the first. No
        // space is added after the comma, so the former is kept as "Numeric(10,2)".
        if (r.Taken()) {
            r.Token(); // ,
            Symbol(list.get(), ",");
            list->AddNumber(r.TokenText(), false, kNewLine);
        }
        r.Token(); // )
        Symbol(list.get(), ")");
        break;
    case T::kTimeSized:
        r.Decision();
        AddTypeWord(r, list.get(), false);
        FillTypePrecision(p, r.Sub(), list.get());
        break;
    case T::kTimeZone:
        r.Decision();
        AddTypeWord(r, list.get(), false);
        FillTypeTimeZone(p, r.Sub(), list.get());
        break;
    default: // TIME or TIMESTAMP with a size and a time zone
        r.Decision();
        AddTypeWord(r, list.get(), false);
        FillTypePrecision(p, r.Sub(), list.get());
        // The size stands before the zone words, as in "TimeStamp(3) With Time Zone", and the two
        // sub-nodes have to be read in that order.
        FillTypeTimeZone(p, r.Sub(), list.get());
        break;
    }
    type->Tokens.Set(std::move(list));
    return type;
}

TvxOwned<TastNode> BuildStringLiteral(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    if (r.Decision() != G::stringLiteral::kUnicodeString)
        return r.New<TastTokenString>(AnsiBuilders::SharedTokenText(r.Token()));
    TvxOwned<TastTokenUnicodeString> string = r.New<TastTokenUnicodeString>(r.TokenText());
    // The escape clause is kept apart from the string's own text, in UEscape, and stays unset when
    // the literal has none.
    if (r.Taken()) {
        r.Token(); // UESCAPE
        string->UEscape.Set(r.New<TastTokenString>(r.TokenText()));
    }
    return string;
}

// The date-time field words of a qualifier, with their sizes, into a list.
void FillQualifierField(P &p, const N &n, TastNodeWithList *AList)
{
    // startField, endField and singleDatetimeField: a field (a keyword token
    // made by nonSecondDatetimeField, or SECOND) and "(" n [ "," m ] ")".
    for (const N::TItem &item : n.Items()) {
        // Walks the concrete items directly instead of through a reader, so one function serves
        // rules of different shapes. Child nodes are built by their own rules and tokens are told
        // apart by kind: SECOND(2, 3) arrives as tokens alone, while in DAY(2) the field is a
        // child node followed by bracket and number tokens.
        if (!item.IsToken()) {
            AList->Add(p.Build(*item.Node));
            continue;
        }
        const TvxToken *token = p.GetScanner()->GetToken(item.TokenIndex);
        switch (token->kind()) {
        case pgkLParen: Symbol(AList, "("); break;
        case pgkRParen: Symbol(AList, ")"); break;
        case pgkComma: Symbol(AList, ","); break;
        case pgkInteger: AList->AddNumber(token->val(), false, kNewLine); break;
        default: Word(AList, QStringLiteral("Second")); break;
        }
    }
}

// INTERVAL [ ( "+" | "-" ) ] `stringLiteral` [ `intervalQualifier` ] into a constant.
void FillIntervalLiteral(P &p, const N &n, TSQLExpressionConstant *AConstant)
{
    TvxRuleReader r(p, n);
    r.Token(); // INTERVAL
    AConstant->AddKeyword(QStringLiteral("Interval"), false, kNewLine);
    AConstant->AddSpace(kNewLine);
    // The optional sign stands between INTERVAL and the string and is stored as a symbol of its
    // own, not merged into the literal.
    if (r.Taken()) {
        r.Decision();
        AConstant->AddSymbol(r.TokenText(), false, kNewLine);
    }
    AConstant->AddNode(r.Node<TastToken>(), false, kNewLine);
    if (r.Taken()) {
        AConstant->AddSpace(kNewLine);
        TvxOwned<TastNodeWithList> qualifier = r.New<TastNodeWithList>();
        // The qualifier is a node of its own and gets its own reader; r stays on the interval
        // rule. For YEAR TO MONTH, q gives the start field, the word TO and the end field; for a
        // single field it gives one sub-node.
        TvxRuleReader q(p, r.Sub());
        if (q.Decision() == G::intervalQualifier::kStartField) {
            FillQualifierField(p, q.Sub(), qualifier.get());
            q.Token(); // TO
            qualifier->AddSpace(kNewLine);
            Word(qualifier.get(), QStringLiteral("To"));
            qualifier->AddSpace(kNewLine);
            FillQualifierField(p, q.Sub(), qualifier.get());
        } else {
            FillQualifierField(p, q.Sub(), qualifier.get());
        }
        // Added as one nested list, so the qualifier is a single entry of the constant however
        // many words it has.
        AConstant->AddNode(std::move(qualifier), false, kNewLine);
    }
}

TvxOwned<TastNode> BuildConstant(P &p, const N &n)
{
    using C = G::constant;
    TvxRuleReader r(p, n);
    TvxOwned<TSQLExpressionConstant> constant = r.New<TSQLExpressionConstant>();
    // Reads the keyword's token and writes a fixed spelling in its place, so the letter case of
    // the source is not kept. It must be called exactly once per keyword token.
    auto keyword = [&](const char *AWord) {
        r.Token();
        constant->AddKeyword(QString::fromLatin1(AWord), false, kNewLine);
    };
    // Asks Taken(), so it may be called only for alternatives that have an optional bracketed
    // number. CURRENT_TIMESTAMP(3) adds "(", 3 and ")"; without brackets nothing is added.
    auto precision = [&] {
        if (!r.Taken())
            return;
        r.Token(); // (
        constant->AddSymbol(QStringLiteral("("), false, kNewLine);
        constant->AddNumber(r.TokenText(), false, kNewLine);
        r.Token(); // )
        constant->AddSymbol(QStringLiteral(")"), false, kNewLine);
    };
    const int alternative = r.Decision();
    switch (alternative) {
    case C::kInteger:
    // The number is stored as the text of its token and never converted, so its digits and
    // precision stay as written.
    case C::kReal: constant->AddNumber(AnsiBuilders::SharedTokenText(r.Token()), false, kNewLine); break;
    case C::kNULL: keyword("Null"); break;
    case C::kTRUE: keyword("True"); break;
    case C::kFALSE: keyword("False"); break;
    case C::kBitString:
    case C::kHexString: constant->AddNode(r.New<TastTokenString>(r.TokenText()), false, kNewLine); break;
    case C::kStringLiteral: constant->AddNode(r.Node<TastToken>(), false, kNewLine); break;
    case C::kDATE:
    case C::kTIME:
    case C::kTIMESTAMP:
        // These three differ only in their keyword, so the alternative picks the word and the
        // string after it is read in one place.
        keyword(alternative == C::kDATE ? "Date" : alternative == C::kTIME ? "Time" : "Timestamp");
        constant->AddSpace(kNewLine);
        constant->AddNode(r.Node<TastToken>(), false, kNewLine);
        break;
    case C::kIntervalLiteral: FillIntervalLiteral(p, r.Sub(), constant.get()); break;
    case C::kTyped:
        constant->AddNode(r.Node<TSQLType>(), false, kNewLine);
        constant->AddSpace(kNewLine);
        constant->AddNode(r.Node<TastToken>(), false, kNewLine);
        break;
    case C::kCURRENT_TIMESTAMP:
        keyword("Current_TimeStamp");
        precision();
        break;
    case C::kCURRENT_DATE: keyword("Current_Date"); break;
    case C::kCURRENT_TIME:
        keyword("Current_Time");
        precision();
        break;
    case C::kLOCALTIME:
        keyword("LocalTime");
        precision();
        break;
    case C::kLOCALTIMESTAMP:
        keyword("LocalTimestamp");
        precision();
        break;
    case C::kCURRENT_CATALOG: keyword("Current_Catalog"); break;
    case C::kCURRENT_USER: keyword("Current_User"); break;
    case C::kSESSION_USER: keyword("Session_User"); break;
    case C::kUSER: keyword("User"); break;
    case C::kCURRENT_SCHEMA: keyword("Current_Schema"); break;
    default: keyword("Current_Role"); break;
    }
    return constant;
}

TvxOwned<TastNode> BuildExtractField(P &p, const N &n)
{
    static const char *const words[] = {"Century", "Decade", "DoW",     "DoY",      "Epoch", "IsoDoW",
                                        "IsoYear", "Millenium", "Quarter", "TimeZone", "Week"};
    TvxRuleReader r(p, n);
    const int alternative = r.Decision();
    if (alternative == G::extractField::kDatetimeField || alternative == G::extractField::kTimeZoneField)
        return r.Node<TastNode>();
    r.Token();
    // The words follow the order of the alternatives starting at kCENTURY, so subtracting it gives
    // the index: kCENTURY itself gives 0, "Century". A new alternative in the grammar needs its
    // word at the matching place; the bound only keeps the index inside the array.
    return r.New<TastTokenKeyword>(
        QString::fromLatin1(words[qBound(0, alternative - G::extractField::kCENTURY, int(std::size(words)) - 1)]));
}

TvxOwned<TastNode> BuildDatetimeField(P &p, const N &n)
{
    // The plural words as written: the singular ones are no keywords here and
    // would not read back.
    static const char *const words[] = {"Second", "Milliseconds", "Microseconds"};
    TvxRuleReader r(p, n);
    const int alternative = r.Decision();
    if (alternative == G::datetimeField::kNonSecondDatetimeField)
        return r.Node<TastNode>();
    r.Token();
    // Alternatives 1, 2 and 3 map to the indexes 0, 1 and 2, that is Second, Milliseconds and
    // Microseconds. The other alternative has already returned its sub-rule's node above.
    return r.New<TastTokenKeyword>(QString::fromLatin1(words[qBound(0, alternative - 1, 2)]));
}

} // namespace

void RegisterPGSQLValueBuilders(TvxRuleBuilders &ABuilders)
{
    // AHandsOn is a mask of the alternatives that pass their sub-rule's node on unchanged, 0 when
    // there are none. It has to agree with the builder: for "SQLType" it names kSQLTypeUser, the
    // one branch of BuildSQLType that returns its sub-node directly.
    auto reg = [&ABuilders](const char *ARule, TvxRuleBuilderFunction ABuilder, uint64_t AHandsOn = 0) {
        ABuilders.Register(QString::fromLatin1(ARule), ABuilder, AHandsOn);
    };
    using AnsiBuilders::Alternatives;
    using T = G::expressionTerm;
    reg("expressionAdd", BuildExpressionAdd, AnsiBuilders::kHandsOn);
    // Read by the builder of the level above (ReadArithmeticTail), never built alone.
    reg("arithmeticTail", AnsiBuilders::BuildNothing);
    reg("frameExpressionAdd", BuildExpressionAddLoops, AnsiBuilders::kHandsOn);
    reg("expressionUnary", BuildExpressionUnary, Alternatives({G::expressionUnary::kPostfix}));
    // Read by the builder of the level above (ReadTermSuffixes), never built alone.
    reg("termSuffixes", AnsiBuilders::BuildNothing);
    // A call without FILTER and OVER is its call's node as it is.
    reg("expressionTerm", BuildExpressionTerm,
        ~Alternatives({T::kPrefix, T::kBrackets, T::kPositional, T::kColumn, T::kSubQuery, T::kEXISTS}));
    // The same three levels as a window's PARTITION BY and ORDER BY read them.
    using WT = G::windowExpressionTerm;
    // The window rules reuse the builders of the ordinary ones, so a change to those builders
    // affects both sets.
    reg("windowExpressionAdd", BuildExpressionAdd, AnsiBuilders::kHandsOn);
    reg("windowArithmeticTail", AnsiBuilders::BuildNothing);
    reg("windowExpressionUnary", BuildExpressionUnary, Alternatives({G::windowExpressionUnary::kPostfix}));
    reg("windowTermSuffixes", AnsiBuilders::BuildNothing);
    reg("windowExpressionTerm", BuildExpressionTerm,
        ~Alternatives({WT::kPrefix, WT::kBrackets, WT::kPositional, WT::kColumn, WT::kSubQuery, WT::kEXISTS}));
    reg("expressionParameter", BuildExpressionParameter);
    reg("SQLFunction", BuildSQLFunction);
    // Within a term, BuildExpressionTerm calls FillFilter on the concrete node itself, without
    // going through this builder. Built alone, the rule gives the same words in a list of their
    // own; "analyticExpression" below works the same way with FillOver.
    reg("filterExpression", [](P &p, const N &n) -> TvxOwned<TastNode> {
        TvxOwned<TastNodeWithList> list(TastNodeWithList::Create(p.SQLContext()));
        FillFilter(p, n, list.get());
        return list;
    });
    reg("analyticExpression", [](P &p, const N &n) -> TvxOwned<TastNode> {
        TvxOwned<TastNodeWithList> list(TastNodeWithList::Create(p.SQLContext()));
        FillOver(p, n, list.get());
        return list;
    });
    reg("caseFunction", BuildCaseFunction);
    reg("castFunction", AnsiBuilders::BuildCastFunction);
    reg("substringFunction", BuildSubstringFunction);
    reg("numericValueFunction", BuildChosenSubRule, AnsiBuilders::kHandsOn);
    reg("odbcDateTime", AnsiBuilders::BuildOdbcDateTime<G::Choices>);
    reg("odbcGuid", AnsiBuilders::BuildOdbcGuid);
    reg("odbcStoredProcCall", AnsiBuilders::BuildOdbcStoredProcCall<G::Choices>);
    reg("odbcFunCall", AnsiBuilders::BuildOdbcFunCall);
    reg("arrayConstructor", BuildArrayConstructor);
    reg("positionFunction", BuildPositionFunction);
    reg("arrayConstructorInternal", BuildArrayConstructorInternal);
    reg("extractExpression", BuildExtractExpression);
    reg("lengthExpression", BuildLengthExpression);
    // The names stand in the order of the rule's alternatives, as do the word tables of
    // "timeZoneField" and "nonSecondDatetimeField" further down, so they must change together with
    // the grammar.
    reg("builtInFunctionName", [](P &p, const N &n) {
        static const char *const names[] = {"Left", "Right", "TimeZone"};
        return AnsiBuilders::BuildBuiltInFunctionName(p, n, names, static_cast<int>(std::size(names)));
    });
    reg("SQLType", BuildSQLType, Alternatives({G::SQLType::kSQLTypeUser}));
    reg("constant", BuildConstant);
    reg("extractField", BuildExtractField,
        Alternatives({G::extractField::kDatetimeField, G::extractField::kTimeZoneField}));
    reg("datetimeField", BuildDatetimeField, Alternatives({G::datetimeField::kNonSecondDatetimeField}));
    reg("timeZoneField", [](P &p, const N &n) {
        static const char *const words[] = {"TimeZone_Hour", "TimeZone_Minute"};
        return AnsiBuilders::BuildKeywordOf(p, n, words, 2);
    });
    reg("nonSecondDatetimeField", [](P &p, const N &n) {
        static const char *const words[] = {"Year", "Month", "Day", "Hour", "Minute"};
        return AnsiBuilders::BuildKeywordOf(p, n, words, 5);
    });
    reg("SQLTypeUser", AnsiBuilders::BuildSQLTypeUser);
    // BuildSQLType fills its own list through FillTypePrecision and FillTypeTimeZone; these two
    // registrations give the same words as a separate list when a rule is built alone.
    reg("TypePrecision", [](P &p, const N &n) -> TvxOwned<TastNode> {
        TvxOwned<TastNodeWithList> list(TastNodeWithList::Create(p.SQLContext()));
        FillTypePrecision(p, n, list.get());
        return list;
    });
    reg("TypeTimeZone", [](P &p, const N &n) -> TvxOwned<TastNode> {
        TvxOwned<TastNodeWithList> list(TastNodeWithList::Create(p.SQLContext()));
        FillTypeTimeZone(p, n, list.get());
        return list;
    });
    reg("stringLiteral", BuildStringLiteral);
    // BuildConstant writes an interval into the constant it has already made, while this builder
    // makes a new constant and fills it through the same function.
    reg("intervalLiteral", [](P &p, const N &n) -> TvxOwned<TastNode> {
        TvxOwned<TSQLExpressionConstant> constant(TSQLExpressionConstant::Create(p.SQLContext()));
        FillIntervalLiteral(p, n, constant.get());
        return constant;
    });
    auto qualifier = [](P &p, const N &n) -> TvxOwned<TastNode> {
        TvxOwned<TastNodeWithList> list(TastNodeWithList::Create(p.SQLContext()));
        FillQualifierField(p, n, list.get());
        return list;
    };
    reg("intervalQualifier", qualifier);
    reg("startField", qualifier);
    reg("endField", qualifier);
    reg("singleDatetimeField", qualifier);
}
