/*
 * Turns parsed data types and INTERVAL fields into syntax tree nodes whose keywords get a fixed
 * spelling instead of the one in the source. RegisterTypeBuilders ties the builders to grammar
 * rule names. BuildSQLType walks the recorded choices of its rule through a TvxRuleReader and
 * collects keywords, spaces and bracketed numbers in one token list. The Fill functions append to
 * a list the caller owns, so an interval field can be built inside a type or as a node of its own.
 * Reads must follow the order of the grammar rule, since the reader moves forward with them.
 */
#pragma once
// Shared rule builders: data types and interval fields (see
// vxAnsiBuilders.h).

#include "dialects/common/vxAnsiBuilders.h"

#include <iterator>

namespace AnsiBuilders {

// Appends the field keyword and, when the optional part was written, its number in brackets:
// DAY(3) adds the keyword node and then the bracketed 3. The list stays the caller's.
template <class G>
void FillStartField(TvxGrammarParser &AParser, const TvxConcreteNode &ANode, TastNodeWithList *AList)
{
    TvxRuleReader r(AParser, ANode);
    AList->Add(r.Node<TastTokenKeyword>());
    if (r.Taken())
        AddBracketedNumber(r, AList);
}

// Appends the field after TO. A field other than SECOND takes no number here, while SECOND may
// take one, as in SECOND(2).
template <class G>
void FillEndField(TvxGrammarParser &AParser, const TvxConcreteNode &ANode, TastNodeWithList *AList)
{
    TvxRuleReader r(AParser, ANode);
    // The non-second field is a rule of its own whose builder yields the finished keyword node, so
    // nothing else is left to read in this branch.
    if (r.Decision() == G::endField::kNonSecondDatetimeField) {
        AList->Add(r.Node<TastTokenKeyword>());
        return;
    }
    // SECOND is a plain token in this rule: it has to be consumed before Taken() can ask about the
    // brackets behind it, and its text comes from the literal below.
    r.Token();
    AList->AddKeyword(QStringLiteral("Second"), false, kNewLine);
    if (r.Taken())
        AddBracketedNumber(r, AList);
}

// Differs from start and end fields in what SECOND may carry: here it goes through
// AddPrecisionAndScale, as in SECOND(5, 2), while another field takes a single number, as in
// DAY(3).
template <class G>
void FillSingleDatetimeField(TvxGrammarParser &AParser, const TvxConcreteNode &ANode, TastNodeWithList *AList)
{
    TvxRuleReader r(AParser, ANode);
    if (r.Decision() == G::singleDatetimeField::kNonSecondDatetimeField) {
        AList->Add(r.Node<TastTokenKeyword>());
        if (r.Taken())
            AddBracketedNumber(r, AList);
        return;
    }
    r.Token();
    AList->AddKeyword(QStringLiteral("Second"), false, kNewLine);
    if (r.Taken())
        AddPrecisionAndScale(r, AList);
}

// A user type, or a standard type as a token list with the keywords in
// their fixed spelling ("VarChar", "Double Precision", "Interval Year To Month").
template <class G>
TvxOwned<TastNode> BuildSQLType(TvxGrammarParser &p, const TvxConcreteNode &n)
{
    // The body reads choices, options and tokens in exactly this order, so a changed grammar rule
    // stops the compilation here. RegisterTypeBuilders tests the same string before it
    // instantiates this template; the two copies must change together.
    static_assert(HasShape(G::SQLType::Shape,
                           "( kSQLTypeUser | kStandard ( kPlain ( kINT | kINTEGER | kSMALLINT | kREAL | kDOUBLE | kDATE ) | "
                           "kSized ( kCharacters [ ] ( kCHAR | kCHARACTER ) [ ] | kVARCHAR | kNCHAR [ ] | kBIT [ ] | "
                           "kFLOAT ) [ ] | kDecimal ( kDECIMAL | kDEC | kNUMERIC ) [ [ ] ] | kTime ( kTIME | kTIMESTAMP "
                           ") [ ] [ ] | kINTERVAL ( kStartField | kSingleDatetimeField ) ) )"));
    TvxRuleReader r(p, n);
    // Each Decision() call gives the next recorded choice: this one tells user from standard
    // types, and the one in the switch below gives the group within the standard types.
    if (r.Decision() == G::SQLType::kSQLTypeUser)
        return r.Node<TSQLType>();
    TvxOwned<TSQLTypeStandard> type = r.New<TSQLTypeStandard>();
    TvxOwned<TastNodeWithList> list = r.New<TastNodeWithList>();
    auto keyword = [&list](const char *AText, bool ASpaceBefore = false) {
        list->AddKeyword(QString::fromLatin1(AText), ASpaceBefore, kNewLine);
    };
    switch (r.Decision()) {
    case G::SQLType::kPlain: {
        // Indexed by the choice minus kINT. The null entry holds the place of kDOUBLE, which is
        // two words and handled apart, so that kDATE lands on index 5.
        static const char *const names[] = {"Int", "Integer", "SmallInt", "Real", nullptr, "Date"};
        static_assert(G::SQLType::kDATE - G::SQLType::kINT + 1 == std::size(names));
        // Kept in a variable because it is needed twice and a second Decision() call would read
        // on.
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
        // NATIONAL CHARACTER VARYING(20) passes here as: option taken, choice kCHARACTER, option
        // taken; the 20 is left to the shared check after the inner switch.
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
            // The switch has already consumed this choice, so LastDecision() is asked for it
            // again.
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
        // The size is the last optional part of every alternative in this group, hence one check
        // for them all.
        if (r.Taken())
            AddBracketedNumber(r, list.get());
        break;
    }
    case G::SQLType::kDecimal: {
        static const char *const names[] = {"Decimal", "Dec", "Numeric"};
        static_assert(G::SQLType::kNUMERIC - G::SQLType::kDECIMAL + 1 == std::size(names));
        keyword(names[qBound(G::SQLType::kDECIMAL, r.Decision(), G::SQLType::kNUMERIC) - G::SQLType::kDECIMAL]);
        r.Token();
        if (r.Taken())
            AddPrecisionAndScale(r, list.get());
        break;
    }
    case G::SQLType::kTime: {
        keyword(r.Decision() == G::SQLType::kTIME ? "Time" : "TimeStamp");
        r.Token();
        if (r.Taken())
            AddBracketedNumber(r, list.get());
        // WITH, TIME and ZONE are consumed as three tokens, and three keywords with a space before
        // each replace them.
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
        // The field rules are filled straight into this list through Sub() instead of being built
        // as nodes, which keeps the whole interval in one flat token list.
        if (r.Decision() == G::SQLType::kStartField) {
            FillStartField<G>(p, r.Sub(), list.get());
            list->AddSpace(kNewLine);
            r.Token(); // TO
            keyword("To", true);
            list->AddSpace(kNewLine);
            FillEndField<G>(p, r.Sub(), list.get());
        } else {
            FillSingleDatetimeField<G>(p, r.Sub(), list.get());
        }
        break;
    }
    default:
        break;
    }
    // The list moves into the type here, so the keyword lambda, which refers to it, must not be
    // called afterwards.
    type->Tokens.Set(std::move(list));
    return type;
}

template <class G>
TvxOwned<TastNode> BuildNonSecondDatetimeField(TvxGrammarParser &p, const TvxConcreteNode &n)
{
    // The grammar's alternative number is the index: 0 gives "Year" and 4 gives "Minute". The
    // assertion pins both ends, and qBound keeps the index inside the array.
    static const char *const names[] = {"Year", "Month", "Day", "Hour", "Minute"};
    static_assert(G::nonSecondDatetimeField::kYEAR == 0 && G::nonSecondDatetimeField::kMINUTE == 4);
    TvxRuleReader r(p, n);
    const int alternative = qBound(0, r.Decision(), 4);
    r.Token();
    return r.New<TastTokenKeyword>(QString::fromLatin1(names[alternative]));
}

template <class G>
void RegisterTypeBuilders(TvxRuleBuilders &ABuilders)
{
    using P = TvxGrammarParser;
    using N = TvxConcreteNode;
    auto reg = [&ABuilders](const char *ARule, TvxRuleBuilderFunction ABuilder, uint64_t AHandsOn = 0) {
        ABuilders.Register(QString::fromLatin1(ARule), ABuilder, AHandsOn);
    };
    reg("SQLTypeUser", BuildSQLTypeUser);
    // A grammar whose types read otherwise registers its own SQLType.
    if constexpr (HasShape(G::SQLType::Shape,
                           "( kSQLTypeUser | kStandard ( kPlain ( kINT | kINTEGER | kSMALLINT | kREAL | kDOUBLE | kDATE ) | "
                           "kSized ( kCharacters [ ] ( kCHAR | kCHARACTER ) [ ] | kVARCHAR | kNCHAR [ ] | kBIT [ ] | "
                           "kFLOAT ) [ ] | kDecimal ( kDECIMAL | kDEC | kNUMERIC ) [ [ ] ] | kTime ( kTIME | kTIMESTAMP "
                           ") [ ] [ ] | kINTERVAL ( kStartField | kSingleDatetimeField ) ) )"))
        reg("SQLType", BuildSQLType<G>);
    reg("nonSecondDatetimeField", BuildNonSecondDatetimeField<G>);
    // The three field rules get wrappers that create a list and hand it over as the node, for the
    // places where a field is built by itself and not by BuildSQLType.
    reg("startField", [](P &p, const N &n) -> TvxOwned<TastNode> {
        TvxOwned<TastNodeWithList> list(TastNodeWithList::Create(p.SQLContext()));
        FillStartField<G>(p, n, list.get());
        return list;
    });
    reg("endField", [](P &p, const N &n) -> TvxOwned<TastNode> {
        TvxOwned<TastNodeWithList> list(TastNodeWithList::Create(p.SQLContext()));
        FillEndField<G>(p, n, list.get());
        return list;
    });
    reg("singleDatetimeField", [](P &p, const N &n) -> TvxOwned<TastNode> {
        TvxOwned<TastNodeWithList> list(TastNodeWithList::Create(p.SQLContext()));
        FillSingleDatetimeField<G>(p, n, list.get());
        return list;
    });
}

} // namespace AnsiBuilders
