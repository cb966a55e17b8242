// Builders of the universal grammar's data types and interval fields.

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

// "(" number ")" into a type's token list.
void AddBracketedNumber(TvxRuleReader &r, TastNodeWithList *AList)
{
    // Token() passes the "(", TokenText() passes the number and yields its text, and the last
    // Token() passes the ")". The calls must match the grammar one for one, or whatever the caller
    // reads next would be shifted.
    r.Token();
    AList->AddSymbol(QStringLiteral("("), false, kNewLine);
    AList->AddNumber(r.TokenText(), false, kNewLine);
    r.Token();
    AList->AddSymbol(QStringLiteral(")"), false, kNewLine);
}

// Serves both the interval type and the separate startField builder. The keyword comes ready made
// from a sub-rule, and the bracketed number follows only if it was written: DAY(3) adds Day, "(",
// 3 and ")" to the caller's list.
void FillStartField(TvxGrammarParser &AParser, const TvxConcreteNode &ANode, TastNodeWithList *AList)
{
    TvxRuleReader r(AParser, ANode);
    AList->Add(r.Node<TastTokenKeyword>().release());
    if (r.Taken())
        AddBracketedNumber(r, AList);
}

// Only SECOND can carry a number at the end of an interval, so the other fields return right after
// their keyword without asking for an optional part.
void FillEndField(TvxGrammarParser &AParser, const TvxConcreteNode &ANode, TastNodeWithList *AList)
{
    TvxRuleReader r(AParser, ANode);
    if (r.Decision() == G::endField::kNonSecondDatetimeField) {
        AList->Add(r.Node<TastTokenKeyword>().release());
        return;
    }
    // SECOND is a bare token of this rule, not a node of its own, so it is passed here and its
    // keyword written by hand.
    r.Token();
    AList->AddKeyword(QStringLiteral("Second"), false, kNewLine);
    if (r.Taken())
        AddBracketedNumber(r, AList);
}

// The field of an interval without TO. Other fields take at most one number, SECOND up to two:
// SECOND(5,2) adds Second, "(", 5, ",", 2 and ")".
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
        // This optional part lies inside the brackets, so it is asked for after the first number.
        // The closing ")" below is passed either way: SECOND(5) just leaves out the comma and the
        // 2.
        if (r.Taken()) {
            r.Token();
            AList->AddSymbol(QStringLiteral(","), false, kNewLine);
            AList->AddNumber(r.TokenText(), false, kNewLine);
        }
        r.Token();
        AList->AddSymbol(QStringLiteral(")"), false, kNewLine);
    }
}

} // namespace

// A type that is none of the standard ones is kept as a plain qualified name; nothing here checks
// that such a type exists.
TastNode *BuildSQLTypeUser(TvxGrammarParser &AParser, const TvxConcreteNode &ANode)
{
    TvxRuleReader r(AParser, ANode);
    TvxOwned<TSQLTypeUser> type = r.New<TSQLTypeUser>();
    type->TypeName.Set(r.Node<TSQLQualifiedName>().release());
    return type.release();
}

// Ties grammar rules, by name, to the functions that make their tree nodes. Each builder returns a
// released node, so the caller takes ownership.
void RegisterTypeBuilders(TvxRuleBuilders &ABuilders)
{
    auto reg = [&ABuilders](const char *ARule, TvxRuleBuilder ABuilder) {
        ABuilders.Register(QString::fromLatin1(ARule), std::move(ABuilder));
    };
    using P = TvxGrammarParser;
    using N = TvxConcreteNode;

    reg("SQLTypeUser", BuildSQLTypeUser);
    reg("SQLType", [](P &p, const N &n) -> TastNode * {
        TvxRuleReader r(p, n);
        // Each Decision() call moves on to the next choice recorded for the rule, so the calls
        // below must keep the grammar's order: user or standard type, then the group, then the
        // name within the group.
        if (r.Decision() == G::SQLType::kSQLTypeUser)
            return r.Node<TSQLType>().release();
        TvxOwned<TSQLTypeStandard> type = r.New<TSQLTypeStandard>();
        TvxOwned<TastNodeWithList> list = r.New<TastNodeWithList>();
        // Writes a keyword in the spelling given here, not in that of the source, so INTEGER and
        // integer both come out as Integer. It refers to the list itself and may only be used
        // until the list is released at the end.
        auto keyword = [&list](const char *AText, bool ASpaceBefore = false) {
            list->AddKeyword(QString::fromLatin1(AText), ASpaceBefore, kNewLine);
        };
        switch (r.Decision()) {
        case G::SQLType::kPlain: {
            // The slots follow the constants from kINT to kDATE, and the assert ties their number
            // to that range. The empty slot belongs to DOUBLE, which has its own branch because it
            // is two words. kINT + 2 gives index 2, SmallInt; qBound keeps an unexpected value
            // inside the array.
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
        // These types share an optional length. Each inner branch must pass all its own words and
        // stop just before the bracket, because the check after the inner switch reads the length
        // for all of them.
        case G::SQLType::kSized: {
            switch (r.Decision()) {
            case G::SQLType::kCharacters:
                if (r.Taken()) {
                    r.Token(); // NATIONAL
                    keyword("National");
                    list->AddSpace(kNewLine);
                }
                // The choice between the two spellings comes after the optional NATIONAL and
                // before the optional VARYING. NATIONAL CHARACTER VARYING(20) therefore takes both
                // optional parts here and leaves (20) to the common check.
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
                // LastDecision() repeats the choice the switch has just used; another Decision()
                // would take the one that belongs to what follows.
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
            // Works like the plain names: kDECIMAL + 2 gives index 2, Numeric.
            keyword(names[qBound(G::SQLType::kDECIMAL, r.Decision(), G::SQLType::kNUMERIC) - G::SQLType::kDECIMAL]);
            r.Token();
            // Two nested optional parts: NUMERIC stops here, NUMERIC(10) reads one number, and
            // NUMERIC(10,2) also reads the comma and the 2 before the common ")".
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
            // Two optional parts in a row, told apart only by their order. For TIMESTAMP(6) WITH
            // TIME ZONE the first Taken() answers for the (6) and the second for the zone words.
            if (r.Taken())
                AddBracketedNumber(r, list.get());
            if (r.Taken()) {
                // One call for each of WITH, TIME and ZONE, passed before the three keywords are
                // written.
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
            // Sub() hands the field's own node to a Fill function, which opens a second reader on
            // it. The field's tokens thus land directly in this type's list instead of in a nested
            // one.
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
        // An unexpected choice leaves the token list empty; the type node is returned all the
        // same.
        default:
            break;
        }
        // The list passes to the type here and the type to the caller on the next line, so neither
        // may be touched afterwards.
        type->Tokens.Set(list.release());
        return type.release();
    });
    reg("nonSecondDatetimeField", [](P &p, const N &n) -> TastNode * {
        static const char *const names[] = {"Year", "Month", "Day", "Hour", "Minute"};
        // Pins both ends of the range, so the choice itself serves as the index: 2 gives Day. A
        // new field in the grammar must also be added to the names.
        static_assert(G::nonSecondDatetimeField::kYEAR == 0 && G::nonSecondDatetimeField::kMINUTE == 4);
        TvxRuleReader r(p, n);
        const int alternative = qBound(0, r.Decision(), 4);
        r.Token();
        return r.New<TastTokenKeyword>(QString::fromLatin1(names[alternative])).release();
    });
    // Here the field is a node of its own, so it gets a fresh list to return, while INTERVAL
    // passes its own list to the same Fill function.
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
}

} // namespace UniversalBuilders
