/*
 * Builds syntax-tree nodes for EXTRACT, TRIM and the date-time fields they name, and registers a
 * builder for each such rule. A builder walks its parse node with a TvxRuleReader, and its calls
 * to Decision, Taken, Token and Node must come in the order of the grammar rule. EXTRACT and TRIM
 * become a flat token list inside a TSQLExpressionNodesList, while the field rules give a single
 * keyword that the EXTRACT builder then takes in as a child. Differences between grammars are
 * settled at compile time from the rule's shape.
 */
#pragma once
// Shared rule builders: the special function forms of SQL-92 and the
// grammars built on it (EXTRACT, SUBSTRING ... FROM ... FOR, TRIM ... FROM)
// and their date-time fields (see vxAnsiBuilders.h).

#include "dialects/common/vxAnsiBuilders.h"
#include "dialects/common/vxAnsiBuildersTypes.h"

#include <iterator>

namespace AnsiBuilders {

// EXTRACT "(" `extractField` ( "," | FROM ) `expression` ")": the call as a
// token list, the field keyword and FROM written as given.
template <class G>
TvxOwned<TastNode> BuildExtractExpression(TvxGrammarParser &AParser, const TvxConcreteNode &ANode)
{
    // EXTRACT "(" `extractField` FROM `expression` ")" where the grammar has no comma form.
    constexpr bool comma = HasShape(G::extractExpression::Shape, "( kComma | kFROM )");
    // A grammar must have one of the two shapes tested here. With any other, the reads below would
    // no longer line up with the rule, so the template refuses to compile.
    static_assert(comma || HasShape(G::extractExpression::Shape, ""));
    TvxRuleReader r(AParser, ANode);
    TvxOwned<TSQLExpressionNodesList> node = r.New<TSQLExpressionNodesList>();
    TvxOwned<TastNodeWithList> list = r.New<TastNodeWithList>();
    r.Token(); // EXTRACT
    list->AddBuiltin(QStringLiteral("Extract"), false, kNewLine);
    r.Token(); // (
    list->AddSymbol(QStringLiteral("("), false, kNewLine);
    list->Add(r.Node<TastTokenKeyword>());
    bool commaForm = false;
    // kComma is named only inside this branch, so a grammar without the comma form need not define
    // it and no decision is read for it.
    if constexpr (comma)
        commaForm = r.Decision() == G::extractExpression::kComma;
    if (commaForm) {
        // The comma follows the field directly, as in "Extract(Year, d)"; the FROM form puts a
        // space on both sides of the keyword, as in "Extract(Year From d)".
        r.Token();
        list->AddSymbol(QStringLiteral(","), false, kNewLine);
        list->AddSpace(kNewLine);
    } else {
        r.Token(); // FROM
        list->AddSpace(kNewLine);
        list->AddKeyword(QStringLiteral("From"), false, kNewLine);
        list->AddSpace(kNewLine);
    }
    list->Add(r.Node<TSQLExpressionItem>());
    r.Token(); // )
    list->AddSymbol(QStringLiteral(")"), false, kNewLine);
    node->Items.Set(std::move(list));
    return node;
}

// TRIM "(" [ BOTH | LEADING | TRAILING ] [ `expression` ] FROM `expression` ")"
// (where the grammar has them, also the short forms B, L and T after each).
template <class G>
TvxOwned<TastNode> BuildTrimFunction(TvxGrammarParser &AParser, const TvxConcreteNode &ANode)
{
    constexpr bool shortForms = HasShape(G::trimFunction::Shape, "( kEmpty | kBOTH | kB | kLEADING | kL | kTRAILING | kT ) [ ]");
    static_assert(shortForms || HasShape(G::trimFunction::Shape, "( kEmpty | kBOTH | kLEADING | kTRAILING ) [ ]"));
    static const char *const longSides[] = {nullptr, "Both", "Leading", "Trailing"};
    static const char *const shortSides[] = {nullptr, "Both", "B", "Leading", "L", "Trailing", "T"};
    // The decision number is the index into this table, so its order must follow the rule's
    // alternatives: index 4 is "L" in the short table, and index 2 is "Leading" in the long one.
    const char *const *sides = shortForms ? shortSides : longSides;
    constexpr int lastSide = shortForms ? 6 : 3;
    // Pins the last alternative to the last index of its table. An alternative added to or dropped
    // from the grammar stops the build here instead of shifting the words.
    if constexpr (shortForms)
        static_assert(G::trimFunction::kT == 6);
    else
        static_assert(G::trimFunction::kTRAILING == 3);
    TvxRuleReader r(AParser, ANode);
    TvxOwned<TSQLExpressionNodesList> node = r.New<TSQLExpressionNodesList>();
    TvxOwned<TastNodeWithList> list = r.New<TastNodeWithList>();
    r.Token(); // TRIM
    list->AddBuiltin(QStringLiteral("Trim"), false, kNewLine);
    r.Token(); // (
    list->AddSymbol(QStringLiteral("("), false, kNewLine);
    const int side = r.Decision();
    // With kEmpty there is no side word in the input, so no token may be read for it.
    if (side != G::trimFunction::kEmpty) {
        r.Token();
        // The bounds keep the index off entry 0, which is a null pointer, and inside the shorter
        // table.
        list->AddKeyword(QString::fromLatin1(sides[qBound(1, side, lastSide)]), false, kNewLine);
        list->AddSpace(kNewLine);
    }
    // The characters to trim are optional. "Trim(Leading '0' From a)" passes through here,
    // "Trim(Both From a)" goes straight on to FROM.
    if (r.Taken()) {
        list->Add(r.Node<TSQLExpressionItem>());
        list->AddSpace(kNewLine);
    }
    r.Token(); // FROM
    list->AddKeyword(QStringLiteral("From"), false, kNewLine);
    list->AddSpace(kNewLine);
    list->Add(r.Node<TSQLExpressionItem>());
    r.Token(); // )
    list->AddSymbol(QStringLiteral(")"), false, kNewLine);
    node->Items.Set(std::move(list));
    return node;
}

template <class G>
void RegisterSpecialFunctionBuilders(TvxRuleBuilders &ABuilders)
{
    using P = TvxGrammarParser;
    using N = TvxConcreteNode;
    auto reg = [&ABuilders](const char *ARule, TvxRuleBuilderFunction ABuilder, uint64_t AHandsOn = 0) {
        ABuilders.Register(QString::fromLatin1(ARule), ABuilder, AHandsOn);
    };
    reg("substringFunction", BuildSubstringFunction);
    // The rule adds nothing of its own: its node is the sub-rule's node, which kHandsOn declares.
    reg("numericValueFunction", BuildSubExpression, kHandsOn);
    reg("extractExpression", BuildExtractExpression<G>);
    reg("extractField", [](P &p, const N &n) -> TvxOwned<TastNode> {
        static_assert(HasShape(G::extractField::Shape, "( kDatetimeField | kTimeZoneField )"));
        TvxRuleReader r(p, n);
        // Both alternatives give a keyword node, so the answer is dropped, but it still has to be
        // read before the sub-node.
        r.Decision(); // date-time or time-zone field
        return r.Node<TastTokenKeyword>();
    });
    reg("datetimeField", [](P &p, const N &n) -> TvxOwned<TastNode> {
        static_assert(HasShape(G::datetimeField::Shape, "( kNonSecondDatetimeField | kSECOND )"));
        TvxRuleReader r(p, n);
        if (r.Decision() == G::datetimeField::kNonSecondDatetimeField)
            return r.Node<TastTokenKeyword>();
        // SECOND is a plain token here and not a sub-rule, so its keyword node is made on the
        // spot, with a fixed spelling whatever case was written.
        r.Token(); // SECOND
        return r.New<TastTokenKeyword>(QStringLiteral("Second"));
    });
    reg("timeZoneField", [](P &p, const N &n) {
        static const char *const words[] = {"TimeZone_Hour", "TimeZone_Minute"};
        // Holds TIMEZONE_MINUTE at 1, the last index of words, so that the list stays in the order
        // of the alternatives.
        static_assert(G::timeZoneField::kTIMEZONE_MINUTE + 1 == std::size(words));
        return BuildKeywordOf(p, n, words, static_cast<int>(std::size(words)));
    });
    reg("nonSecondDatetimeField", BuildNonSecondDatetimeField<G>);
    reg("trimFunction", BuildTrimFunction<G>);
}

} // namespace AnsiBuilders
