// Fresh PostgreSQL SELECT statements over the PostgreSQL test server's
// fixture database (tests/fixtures/servers/postgresql.sql), written from the
// server's documented grammar: joins of every kind (USING, NATURAL, LATERAL,
// bracketed joins), derived tables with column lists, table functions,
// VALUES, CTEs (recursive, MATERIALIZED), set operators with bracketed
// members (with their own ORDER BY and LIMIT), window functions and WINDOW,
// CASE, casts (CAST, "::", array types), ARRAY constructors and subscripts,
// IN / EXISTS / ANY / ALL, BETWEEN [SYMMETRIC], IS [NOT] DISTINCT FROM, LIKE
// / ILIKE / SIMILAR TO, ORDER BY ... NULLS FIRST / USING, LIMIT / OFFSET /
// FETCH, GROUP BY with ROLLUP, CUBE and GROUPING SETS, FILTER, DISTINCT ON,
// the string kinds (E'', U&'', $$, $tag$, B'', X'', adjacent strings),
// numbers, comments (nested ones too), quoted names and a random layout.
//
// Values are typed by the fixture's columns, so that the server not only
// reads but also prepares and runs most statements; set operator members
// agree in their columns. Every statement records the forms it uses
// (Forms()), so the statements a parser refuses can be grouped by form.
// With a share of foreign forms (SetForeignPercent), some statements get one
// form that PostgreSQL does not read (ODBC escapes, parameters, ...), for
// finding what a parser reads although the server refuses it; such forms are
// named "foreign:...".
//
// No line inside a statement ends in ";" and none starts with "#" (the speed
// anchor's input rule). The same seed gives the same statements.
#pragma once

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

// Builds each statement as one string, from the inside out, with every choice drawn from one
// random engine. Statement() starts Query(), which joins one or more Member() blocks; a member
// first builds its FROM text and the scope of columns that FROM offers, then fills the select
// list, WHERE and the rest with Value() and Condition() over that scope. Value and Condition call
// each other and, through SubQuery(), Query again; a level argument and fDepth hold that recursion
// down. The forms used, the CTEs in reach and the foreign flags are members shared by all of these
// methods.
class TvxPgSelectGenerator
{
public:
    // The seed sets the whole sequence: later statements depend on every draw made before them, so
    // one added or removed draw changes all that follows.
    explicit TvxPgSelectGenerator(unsigned ASeed) : fRandom(ASeed) {}

    // A percentage from 0 to 100, drawn against once per statement. The default of 0 turns foreign
    // forms off, since Chance(0) is false for every draw.
    void SetForeignPercent(int APercent) { fForeignPercent = APercent; }

    // The next statement; Forms() then names the forms it uses.
    std::string Statement()
    {
        // The per-statement state starts afresh here. Resetting fAlias lets aliases begin at t1
        // again, and clearing fForms drops the names of the statement before, so a caller that
        // wants to keep them has to copy the set first.
        fForms.clear();
        fDepth = 0;
        fAlias = 0;
        fForeign = Chance(fForeignPercent);
        // Out of 100 draws, 2 give a bare VALUES, 1 gives TABLE and the other 97 give a full
        // query.
        const int r = Below(100);
        std::string text;
        if (r < 2) {
            Form("values statement");
            // The 2 is the number of columns in the signature {I, T}; OrderLimit() draws its ORDER
            // BY positions from 1 up to it.
            text = ValuesList({I, T}) + OrderLimit(2, true);
        } else if (r < 3) {
            Form("table statement");
            text = Keyword("table") + " " + TableName(Pick(Tables()));
        } else {
            text = Query(RandomSignature(), true);
        }
        if (Chance(5)) {
            Form("comment before statement");
            // The "--" comment carries its own line break; without it the whole statement would be
            // part of the comment.
            text = (Chance(50) ? "-- " + Pick(kWords) + "\n" : "/* " + Pick(kWords) + " */ ") + text;
        }
        // Value() places a foreign form by chance and just where an integer is wanted, so a
        // statement may reach this point without one. The VALUES and TABLE statements do so
        // whenever they are foreign, as they do not call Value(). The added member ends in a FROM
        // with nothing after it, which the server refuses.
        if (fForeign && !fForeignUsed) {
            // Every foreign statement holds one foreign form.
            fForms.insert("foreign:select without from items");
            text += Space() + Keyword("union all") + Space() + Keyword("select") + " 1 " + Keyword("from");
        }
        // Cleared at the end and not with the other state above; Value() relies on it being false
        // when the next statement starts.
        fForeignUsed = false;
        return text;
    }
    // A reference to the live set: the next call of Statement() clears and refills it.
    const std::set<std::string> &Forms() const { return fForms; }

private:
    // The value types, with the SQL names that TypeName() gives. Random types are made by casting
    // Below(6) to this enum, so the values have to stay 0 to 5 without gaps, and a seventh type
    // needs each of those calls changed.
    enum TType { I, N, T, D, B, S };
    struct TColumn
    {
        // Goes into the SQL unchanged, so a quoted name includes its quotes. Code tests the first
        // character for a double quote to tell a quoted name from a plain one.
        std::string Name; // as written (quoted where needed)
        TType Type;
    };
    // A table or view of the fixture, and also a CTE of the current query, whose name and columns
    // are kept in the same shape in fCtes.
    struct TTable
    {
        std::string Name; // as written
        std::vector<TColumn> Columns;
    };
    // One item of a FROM clause as the expressions see it. Alias is the text put before the dot in
    // a column reference; for a table written without an alias it is the table's name, schema
    // included if one was written.
    struct TSource
    {
        std::string Alias;
        std::vector<TColumn> Columns;
    };
    using TScope = std::vector<TSource>;

    // The single source of randomness. Helpers that draw cannot be const for this reason.
    std::mt19937 fRandom;
    std::set<std::string> fForms;
    // How many subqueries or CTE bodies surround the text being built. Forms that would open
    // another query test for fDepth < 2, which is what stops queries from nesting without end.
    int fDepth = 0;
    // The number of the last alias handed out in this statement.
    int fAlias = 0;
    int fForeignPercent = 0;
    // fForeign says that this statement is to get a foreign form, fForeignUsed that it has got it;
    // together they hold the number at one.
    bool fForeign = false;
    bool fForeignUsed = false;

    // A whole number from 0 to AN - 1, both ends included. AN must be at least 1, because the
    // distribution needs a lower bound that is not above the upper one.
    int Below(int AN) { return std::uniform_int_distribution<int>(0, AN - 1)(fRandom); }
    bool Chance(int APercent) { return Below(100) < APercent; }
    // Inside this template T is the element type of the list and hides the enumerator T of TType.
    template <class T>
    const T &Pick(const std::vector<T> &AList)
    {
        // The list must not be empty. The result is a reference into the list, so when a temporary
        // vector is passed, the result has to be used or copied within the same full expression,
        // as the callers do.
        return AList[Below(static_cast<int>(AList.size()))];
    }
    void Form(const std::string &AName) { fForms.insert(AName); }
    // A foreign form in place of a normal one, once per foreign statement.
    bool Foreign(int APercent)
    {
        if (!fForeign || fForeignUsed || !Chance(APercent))
            return false;
        fForeignUsed = true;
        return true;
    }

    // These names and types must match the fixture, since expressions are typed by them: a wrong
    // type here gives statements that the server reads but refuses to prepare.
    static const std::vector<TTable> &Tables()
    {
        // Names stand in SQL form inside C++ escapes: the literal "\"c\"\"d\"" is the SQL text
        // "c""d", a column whose real name is c"d. The odd names hold a quote, an apostrophe or a
        // bracket, to test how a reader finds the end of an identifier.
        static const std::vector<TTable> tables = {
            {"customers", {{"id", I}, {"name", T}, {"email", T}, {"balance", N}, {"created", S}, {"notes", T}}},
            {"orders", {{"id", I}, {"customer_id", I}, {"ordered", D}, {"amount", N}, {"paid", B}}},
            {"pk2", {{"a", I}, {"b", I}, {"label", T}}},
            {"fk2", {{"id", I}, {"p", I}, {"q", I}}},
            {"\"a'b\"", {{"id", I}, {"\"c\"\"d\"", T}, {"\"x'y\"", I}}},
            {"\"a]b\"", {{"id", I}, {"\"a'b_id\"", I}}},
            {"sales.regions", {{"id", I}, {"name", T}}},
            {"sales.shops", {{"id", I}, {"region_id", I}, {"manager_id", I}, {"opened", D}}},
            {"customer_orders", {{"customer_id", I}, {"name", T}, {"order_id", I}, {"amount", N}}},
            {"sales.shop_regions", {{"id", I}, {"region", T}}},
        };
        return tables;
    }

    // Blanks between words: mostly one space, sometimes a line break with
    // indentation, now and then a comment.
    std::string Space()
    {
        // Of 100 draws, 78 give a space, 16 a line break with 0, 2, 4 or 6 blanks, 3 a block
        // comment, 1 a nested comment and 2 a line comment. Each result holds at least one blank
        // or line break, so the words on both sides stay apart.
        const int r = Below(100);
        if (r < 78)
            return " ";
        if (r < 94)
            return "\n" + std::string(Below(4) * 2, ' ');
        if (r < 97) {
            Form("block comment");
            return " /* " + Pick(kWords) + " */ ";
        }
        if (r < 98) {
            Form("nested block comment");
            // PostgreSQL counts opening and closing marks, so the first closing mark ends just the
            // inner comment and the second one the outer.
            return " /* " + Pick(kWords) + " /* " + Pick(kWords) + " */ */ ";
        }
        Form("line comment");
        // The line break ends the comment; without it the SQL that follows would be swallowed.
        return " -- " + Pick(kWords) + "\n  ";
    }
    // Gives a keyword, or several words with blanks between them, a random letter case. Pass
    // nothing whose case matters, such as a string's content or a quoted name.
    std::string Keyword(const std::string &AWord)
    {
        std::string word = AWord;
        // One draw sets the style for the whole text: 0 to 4 all capitals, 5 and 6 a capital at
        // the start of each word, 7 and 8 small letters, 9 a new draw for each letter. So "group
        // by" becomes "GROUP BY", "Group By", "group by" or something like "gRoUp bY".
        const int r = Below(10);
        for (size_t i = 0; i < word.size(); ++i) {
            const bool upper = r < 5 || (r < 7 && (i == 0 || word[i - 1] == ' ')) || (r == 9 && Chance(50));
            // Digits, brackets and blanks pass through, so "numeric(10, 2)" can be given as one
            // text.
            if (upper && word[i] >= 'a' && word[i] <= 'z')
                word[i] = static_cast<char>(word[i] - 'a' + 'A');
        }
        return word;
    }
    // Aliases are numbered through the whole statement, subqueries included, so an inner t5 cannot
    // hide an outer t5 and a correlated reference means the source it was made from.
    std::string NewAlias() { return "t" + std::to_string(++fAlias); }
    // The result is random, so two calls for one table may differ ("orders" and "public.orders").
    // A caller that needs the name twice must keep the first result.
    std::string TableName(const TTable &ATable)
    {
        if (ATable.Name[0] == '"')
            Form("quoted identifier");
        // A name with a dot has its schema already; a second one in front would make it a
        // different name.
        if (ATable.Name.find('.') == std::string::npos && Chance(10))
            return "public." + ATable.Name;
        return ATable.Name;
    }

    // One to four column types, with repeats allowed. Every member of a set operation is built
    // from the same signature, which is how they come to agree in number and type.
    std::vector<TType> RandomSignature()
    {
        std::vector<TType> signature;
        const int n = 1 + Below(4);
        for (int i = 0; i < n; ++i)
            signature.push_back(static_cast<TType>(Below(6)));
        return signature;
    }
    static std::string TypeName(TType AType)
    {
        switch (AType) {
        case I: return "integer";
        case N: return "numeric";
        case T: return "text";
        case D: return "date";
        case B: return "boolean";
        default: return "timestamp";
        }
    }

    // --- literals ---------------------------------------------------------

    std::string IntLiteral() { return std::to_string(Below(20)); }
    // Seven of the twelve draws give a special form and five a plain string. The words hold no
    // quotes or backslashes, so they can go into any of these forms without escaping.
    std::string StringLiteral()
    {
        const std::string word = Pick(kWords);
        switch (Below(12)) {
        // The C++ "\\t" is a backslash and a t in the SQL, which an E'' string reads as a tab.
        case 0: Form("escape string E''"); return "E'" + word + "\\t'";
        // Between the dollar marks an apostrophe is an ordinary character and is not doubled.
        case 1: Form("dollar-quoted string"); return "$$" + word + "'s$$";
        // With alpha this is $q$alpha$$q$. The first of the two dollar signs belongs to the string
        // and the closing tag starts at the second, so the value is alpha$.
        case 2: Form("tagged dollar-quoted string"); return "$q$" + word + "$$q$";
        // \0041 is the code point of A, so alpha gives the value Aalpha.
        case 3: Form("unicode string U&''"); return "U&'\\0041" + word + "'";
        // PostgreSQL joins two string constants into one when the blanks between them hold a line
        // break; with a plain space this would be a syntax error.
        case 4: Form("adjacent string literals"); return "'" + word + "'\n  '" + Pick(kWords) + "'";
        case 5: Form("doubled quote in string"); return "'" + word + "''s'";
        case 6: Form("national string N''"); return "N'" + word + "'";
        default: return "'" + word + "'";
        }
    }
    // Gives forms such as 7e2, .4 and 12.85. No sign is written, so the text can follow an
    // operator directly.
    std::string NumericLiteral()
    {
        switch (Below(5)) {
        case 0: Form("number with exponent"); return std::to_string(1 + Below(9)) + "e" + std::to_string(Below(3));
        case 1: Form("number starting with a point"); return "." + std::to_string(1 + Below(9));
        default: return std::to_string(Below(100)) + "." + std::to_string(Below(100));
        }
    }
    std::string DateLiteral()
    {
        // The month runs from 01 to 09 and the day from 10 to 19, so every result is a real date,
        // for example '2024-02-17'.
        const std::string text = "'2024-0" + std::to_string(1 + Below(9)) + "-1" + std::to_string(Below(10)) + "'";
        switch (Below(4)) {
        case 0: Form("cast '...'::date"); return text + "::date";
        case 1: Form("CAST"); return Keyword("cast") + "(" + text + " " + Keyword("as") + " " + Keyword("date") + ")";
        default: Form("typed literal DATE '...'"); return Keyword("date") + " " + text;
        }
    }

    // --- typed value expressions ------------------------------------------

    // A column of the given type from the scope, or empty.
    std::string ColumnOf(const TScope &AScope, TType AType)
    {
        // Gathers the matching columns of all sources and picks one, each with the same chance, so
        // a source with many columns of the type is used more often. An empty result means that
        // the scope has none, and callers must test for it.
        std::vector<std::string> found;
        for (const TSource &source : AScope)
            for (const TColumn &column : source.Columns)
                if (column.Type == AType) {
                    if (column.Name[0] == '"')
                        Form("quoted identifier");
                    // Columns are qualified by their source, because several sources often share
                    // names such as id and a bare name would then be ambiguous.
                    found.push_back(source.Alias.empty() ? column.Name : source.Alias + "." + column.Name);
                }
        return found.empty() ? std::string() : Pick(found);
    }

    // An expression of the given type: a composite one, a column or a literal, tried in that
    // order. ALevel counts how deep the expression is nested; callers that need something short
    // pass 2 or 3.
    std::string Value(const TScope &AScope, TType AType, int ALevel = 0)
    {
        // Foreign forms take the place of an integer value. The flag is set before the form is
        // chosen, so later calls within this statement skip the branch.
        if (AType == I && fForeign && !fForeignUsed && Chance(10)) {
            fForeignUsed = true;
            switch (Below(5)) {
            case 0: fForms.insert("foreign:question mark parameter"); return "?";
            case 1: fForms.insert("foreign:colon parameter"); return ":p";
            case 2: fForms.insert("foreign:ODBC function escape"); return "{fn abs(-1)}";
            case 3: fForms.insert("foreign:dollar sign and number apart"); return "$ 1";
            default: fForms.insert("foreign:function call with a star"); return "abs(*)";
            }
        }
        // The chance of a composite is 45 percent at level 0, 25 percent at levels 1 and 2, and
        // none from level 3 on. This ends the recursion: Special() asks for its operands one level
        // deeper, so a value begun at level 0 has plain operands after three steps.
        if (ALevel < 3 && Chance(ALevel == 0 ? 45 : 25)) {
            std::string special = Special(AScope, AType, ALevel);
            if (!special.empty())
                return special;
        }
        std::string column = ColumnOf(AScope, AType);
        // A column is taken in 65 percent of the cases where one exists; otherwise a literal of
        // the type follows, so a scope without a fitting column, or an empty one, still gives a
        // value.
        if (!column.empty() && Chance(65))
            return column;
        switch (AType) {
        case I: return IntLiteral();
        case N: return NumericLiteral();
        case T: return StringLiteral();
        case D: return DateLiteral();
        case B: return Chance(50) ? Keyword("true") : Keyword("false");
        default:
            Form("typed literal TIMESTAMP '...'");
            // The day runs from 01 to 09, for example '2024-01-05 10:30'.
            return Keyword("timestamp") + " '2024-01-0" + std::to_string(1 + Below(9)) + " 10:30'";
        }
    }

    // A value with a "::" cast after it (PostgreSQL reads the cast after a
    // subscript and after AT TIME ZONE's zone too).
    std::string CastAfter(const std::string &AValue, const std::string &ASuffix)
    {
        // The form is told from the end of the finished text: a closing bracket means a subscript,
        // and 'UTC' in quotes (five characters) is how TimestampSpecial() ends its AT TIME ZONE.
        // If that zone text changes, this test has to change with it.
        if (!AValue.empty() && AValue.back() == ']')
            Form("cast after a subscript");
        else if (AValue.size() > 5 && AValue.compare(AValue.size() - 5, 5, "'UTC'") == 0)
            Form("cast after AT TIME ZONE");
        return AValue + ASuffix;
    }

    // A composite value expression of the type, or empty for none.
    std::string Special(const TScope &AScope, TType AType, int ALevel)
    {
        const int next = ALevel + 1;
        // One draw serves this method and the one for the type. Values 0 to 25 go to the general
        // forms here and what is left is passed on, so for the types other than B the methods
        // below see 26 to 99: their first test, such as AR < 40, covers 26 to 39 and not 40 draws.
        const int r = Below(100);
        if (r < 8) {
            Form("CASE");
            std::string text = Keyword("case");
            // The simple form compares an integer with integer literals, the searched form below
            // uses conditions. In both, each THEN and the ELSE take AType, so that the whole CASE
            // has one type; without an ELSE it is NULL when no branch matches.
            if (Chance(40)) {
                Form("simple CASE");
                text += " " + Value(AScope, I, next);
                for (int i = 0, n = 1 + Below(2); i < n; ++i)
                    text += Space() + Keyword("when") + " " + IntLiteral() + " " + Keyword("then") + " " +
                            Value(AScope, AType, next);
            } else {
                for (int i = 0, n = 1 + Below(2); i < n; ++i)
                    text += Space() + Keyword("when") + " " + Condition(AScope, next) + " " + Keyword("then") + " " +
                            Value(AScope, AType, next);
            }
            if (Chance(60))
                text += Space() + Keyword("else") + " " + Value(AScope, AType, next);
            return text + Space() + Keyword("end");
        }
        if (r < 12) {
            Form("COALESCE");
            return Keyword("coalesce") + "(" + Value(AScope, AType, next) + ", " + Value(AScope, AType, next) + ")";
        }
        if (r < 14 && AType != B) {
            Form("NULLIF");
            return Keyword("nullif") + "(" + Value(AScope, AType, next) + ", " + Value(AScope, AType, next) + ")";
        }
        if (r < 16 && AType != B) {
            Form("GREATEST / LEAST");
            return Keyword(Chance(50) ? "greatest" : "least") + "(" + Value(AScope, AType, next) + ", " +
                   Value(AScope, AType, next) + ")";
        }
        // The one-type signature gives a single column, and the scalar flag makes Query() end in
        // LIMIT 1, so the server cannot stop on more than one row. When fDepth is 2 already, these
        // draws fall to the bracketed value below.
        if (r < 20 && fDepth < 2 && AType != B) {
            Form("scalar subquery");
            return "(" + SubQuery({AType}, AScope, true) + ")";
        }
        if (r < 22) {
            Form("bracketed value");
            return "(" + Value(AScope, AType, next) + ")";
        }
        // For B no branch here applies, and the draw goes on to Condition() in the switch below.
        if (r < 26) {
            // A cast to the type from another type's value.
            if (AType == I) {
                const int k = Below(3);
                if (k == 0) {
                    Form("cast ::");
                    return CastAfter(Value(AScope, N, next), "::" + Keyword(Chance(50) ? "int" : "integer"));
                }
                if (k == 1) {
                    Form("CAST");
                    return Keyword("cast") + "(" + Value(AScope, N, next) + " " + Keyword("as") + " " +
                           Keyword("int4") + ")";
                }
                // The schema in front makes int4 an ordinary qualified type name instead of a bare
                // type word. The multiplication by 0 and the literal after it keep the expression
                // an integer.
                Form("built-in type word after a schema");
                return CastAfter(Value(AScope, T, next), "::pg_catalog.int4 * 0 + " + IntLiteral());
            }
            if (AType == T) {
                if (Chance(50)) {
                    Form("cast ::");
                    return CastAfter(Value(AScope, I, next), "::" + Keyword(Chance(50) ? "text" : "varchar(10)"));
                }
                Form("CAST");
                return Keyword("cast") + "(" + Value(AScope, D, next) + " " + Keyword("as") + " " +
                       Keyword(Chance(50) ? "character varying(20)" : "text") + ")";
            }
            if (AType == N) {
                Form("CAST");
                // The outer cast brings both inner types back to numeric, so that the caller gets
                // the type it asked for even from double precision.
                return Keyword("cast") + "(" + Value(AScope, I, next) + " " + Keyword("as") + " " +
                       Keyword(Chance(50) ? "numeric(10, 2)" : "double precision") + ")::numeric";
            }
            if (AType == S) {
                Form("cast ::");
                return CastAfter(Value(AScope, D, next), "::" + Keyword("timestamp"));
            }
            if (AType == D) {
                Form("cast ::");
                return CastAfter(Value(AScope, S, next), "::" + Keyword("date"));
            }
        }
        switch (AType) {
        case I: return IntSpecial(AScope, next, r);
        case N: return NumericSpecial(AScope, next, r);
        case T: return TextSpecial(AScope, next, r);
        case D: return DateSpecial(AScope, next, r);
        case B: return Condition(AScope, next);
        default: return TimestampSpecial(AScope, next, r);
        }
    }

    std::string IntSpecial(const TScope &AScope, int ALevel, int AR)
    {
        if (AR < 40) {
            Form("arithmetic");
            // Division is not among these operators; it has its own branch at the end of the
            // method, with a divisor that cannot be zero.
            return Value(AScope, I, ALevel) + " " + Pick(std::vector<std::string>{"+", "-", "*", "%"}) + " " +
                   Value(AScope, I, ALevel);
        }
        if (AR < 44) {
            Form("unary minus");
            // "- -1", not "--1" (a comment).
            const std::string operand = Value(AScope, I, ALevel);
            return (operand[0] == '-' ? "- " : "-") + operand;
        }
        if (AR < 48) {
            Form("ARRAY constructor and subscript");
            // PostgreSQL counts array elements from 1, so the subscript 1 or 2 stays within the
            // two elements. The brackets around the constructor let the subscript apply to the
            // whole array.
            return "(" + Keyword("array") + "[" + Value(AScope, I, ALevel) + ", " + IntLiteral() + "])[" +
                   std::to_string(1 + Below(2)) + "]";
        }
        if (AR < 51) {
            Form("array slice");
            return "(" + Keyword("array") + "[1, 2, 3])[" + std::to_string(1 + Below(2)) + ":3][1]";
        }
        if (AR < 55) {
            Form("EXTRACT");
            // EXTRACT does not return an integer, so the cast is needed to give the type that this
            // method promises.
            return Keyword("extract") + "(" + Keyword(Pick(std::vector<std::string>{"year", "month", "day"})) + " " +
                   Keyword("from") + " " + Value(AScope, D, ALevel) + ")::" + Keyword("int");
        }
        if (AR < 59) {
            Form("POSITION");
            return Keyword("position") + "('a' " + Keyword("in") + " " + Value(AScope, T, ALevel) + ")";
        }
        if (AR < 63) {
            Form("length functions");
            return Keyword(Pick(std::vector<std::string>{"char_length", "length", "octet_length"})) + "(" +
                   Value(AScope, T, ALevel) + ")";
        }
        if (AR < 66) {
            Form("bit operators");
            // In PostgreSQL "#" is the exclusive or. It stands after its operand and a blank on
            // the same line, which keeps to the rule that no line starts with "#".
            return Value(AScope, I, ALevel) + " " + Pick(std::vector<std::string>{"&", "|", "#", "<<"}) + " " +
                   IntLiteral();
        }
        if (AR < 68) {
            Form("OPERATOR(pg_catalog.+)");
            return Value(AScope, I, ALevel) + " " + Keyword("operator") + "(pg_catalog.+) " + IntLiteral();
        }
        if (AR < 70) {
            Form("prefix operator @");
            // "@" gives the absolute value, so "@ -7" is 7. The blank matters: "@-" would be read
            // as one operator.
            return "@ -" + IntLiteral();
        }
        if (AR < 73) {
            Form("array_length of ARRAY(subquery)");
            // array_length() of an empty array is NULL and not 0, hence the coalesce.
            return "coalesce(array_length(" + Keyword("array") + "(" + Keyword("select") + " id " + Keyword("from") +
                   " orders), 1), 0)";
        }
        if (AR < 76) {
            Form("cast to array type");
            return "array_length('{1,2}'::" + Keyword("int") + "[], 1)";
        }
        if (AR < 78) {
            Form("CAST to array type");
            return "cardinality(" + Keyword("cast") + "(" + Keyword("array") + "[1, 2] " + Keyword("as") + " " +
                   Keyword("integer") + "[]))";
        }
        if (AR < 80) {
            Form("empty ARRAY[]");
            // An empty constructor has no elements to take a type from, so PostgreSQL needs the
            // cast. The value is 0.
            return "cardinality(" + Keyword("array") + "[]::" + Keyword("int") + "[])";
        }
        if (AR < 87) {
            Form("ROW value field");
            // The row is cast to the row type of table pk2, so its three values must fit the
            // columns a, b and label in this order; the field a is then 1.
            return "(" + Keyword("row") + "(1, 2, 'x')::pk2).a";
        }
        Form("arithmetic");
        // The divisor is a literal from 1 to 5, so there is no division by zero.
        return Value(AScope, I, ALevel) + " / " + std::to_string(1 + Below(5));
    }

    std::string NumericSpecial(const TScope &AScope, int ALevel, int AR)
    {
        if (AR < 50) {
            Form("arithmetic");
            // The left operand is numeric, so the result stays numeric even where the right one is
            // an integer.
            return Value(AScope, N, ALevel) + " " + Pick(std::vector<std::string>{"+", "-", "*"}) + " " +
                   Value(AScope, Chance(50) ? I : N, ALevel);
        }
        if (AR < 60) {
            Form("ROUND");
            return Keyword("round") + "(" + Value(AScope, N, ALevel) + ", " + std::to_string(Below(3)) + ")";
        }
        if (AR < 70) {
            Form("exponent operator ^");
            return "(" + Value(AScope, N, ALevel) + " ^ 2)::numeric";
        }
        if (AR < 78) {
            Form("function call with a schema");
            // Calls a function by its schema, with an integer argument; the database has to
            // provide public.order_total for the statement to run.
            return "public.order_total(" + Value(AScope, I, ALevel) + ")";
        }
        Form("ABS");
        return Keyword("abs") + "(" + Value(AScope, N, ALevel) + ")";
    }

    std::string TextSpecial(const TScope &AScope, int ALevel, int AR)
    {
        if (AR < 40) {
            Form("|| concatenation");
            return Value(AScope, T, ALevel) + " || " + Value(AScope, T, ALevel);
        }
        if (AR < 45) {
            Form("UPPER / LOWER");
            return Keyword(Chance(50) ? "upper" : "lower") + "(" + Value(AScope, T, ALevel) + ")";
        }
        if (AR < 50) {
            Form("SUBSTRING FROM FOR");
            return Keyword("substring") + "(" + Value(AScope, T, ALevel) + " " + Keyword("from") + " 1" +
                   (Chance(50) ? " " + Keyword("for") + " 2" : "") + ")";
        }
        if (AR < 54) {
            Form("SUBSTRING with commas");
            return Keyword("substring") + "(" + Value(AScope, T, ALevel) + ", 1, 2)";
        }
        if (AR < 58) {
            Form("TRIM with BOTH / LEADING / TRAILING");
            return Keyword("trim") + "(" + Keyword(Pick(std::vector<std::string>{"both", "leading", "trailing"})) +
                   " 'a' " + Keyword("from") + " " + Value(AScope, T, ALevel) + ")";
        }
        if (AR < 61) {
            Form("TRIM");
            return Keyword("trim") + "(" + Value(AScope, T, ALevel) + ")";
        }
        if (AR < 64) {
            Form("OVERLAY");
            return Keyword("overlay") + "(" + Value(AScope, T, ALevel) + " " + Keyword("placing") + " 'x' " +
                   Keyword("from") + " 1 " + Keyword("for") + " 1)";
        }
        if (AR < 68) {
            Form("COLLATE");
            // The collation name is case sensitive: without the quotes PostgreSQL would fold it to
            // c. For the same reason it is not passed through Keyword().
            return Value(AScope, T, ALevel) + " " + Keyword("collate") + " \"C\"";
        }
        if (AR < 72) {
            Form("LEFT / RIGHT");
            return Keyword(Chance(50) ? "left" : "right") + "(" + Value(AScope, T, ALevel) + ", 2)";
        }
        if (AR < 76) {
            Form("TO_CHAR");
            return "to_char(" + Value(AScope, D, ALevel) + ", 'YYYY-MM')";
        }
        if (AR < 80) {
            Form("string_agg over VALUES subquery");
            // The two rows of the inner VALUES make the result 'a,b'. The names x and v are local
            // to these brackets and need no entry in a scope.
            return "(" + Keyword("select") + " string_agg(v, ',' " + Keyword("order by") + " v) " + Keyword("from") +
                   " (" + Keyword("values") + " ('a'), ('b')) " + Keyword("as") + " x(v))";
        }
        if (AR < 84) {
            Form("CONCAT");
            return "concat(" + Value(AScope, T, ALevel) + ", " + Value(AScope, I, ALevel) + ")";
        }
        if (AR < 86) {
            Form("typed literal of a user type");
            return Keyword("text") + " 'x'";
        }
        Form("REPLACE");
        return "replace(" + Value(AScope, T, ALevel) + ", 'a', 'b')";
    }

    std::string DateSpecial(const TScope &AScope, int ALevel, int AR)
    {
        if (AR < 50) {
            Form("date arithmetic");
            // A date plus or minus an integer counts days and stays a date.
            return Value(AScope, D, ALevel) + " " + (Chance(50) ? "+" : "-") + " " + IntLiteral();
        }
        if (AR < 70) {
            Form("MAKE_DATE");
            // Day 1 exists in each of the twelve months, so the call cannot fail on its arguments.
            return "make_date(2024, " + std::to_string(1 + Below(12)) + ", 1)";
        }
        Form("interval arithmetic");
        // A date plus an interval is a timestamp in PostgreSQL; the cast brings it back to a date.
        return "(" + Value(AScope, D, ALevel) + " + " + Keyword("interval") + " '" + std::to_string(1 + Below(5)) +
               " days')::" + Keyword("date");
    }

    std::string TimestampSpecial(const TScope &AScope, int ALevel, int AR)
    {
        if (AR < 40) {
            Form("INTERVAL literal");
            const int k = Below(3);
            if (k == 0)
                return Value(AScope, S, ALevel) + " + " + Keyword("interval") + " '1 hour'";
            if (k == 1) {
                Form("INTERVAL with a field");
                return Value(AScope, S, ALevel) + " - " + Keyword("interval") + " '2' " + Keyword("day");
            }
            Form("INTERVAL with fields TO");
            return Value(AScope, S, ALevel) + " + " + Keyword("interval") + " '1 02:03' " + Keyword("day to minute");
        }
        if (AR < 60) {
            Form("AT TIME ZONE");
            // The first AT TIME ZONE turns a timestamp into one with time zone and the second
            // turns it back, so the result is again of type S. The text ends in 'UTC', which
            // CastAfter() looks for.
            return "(" + Value(AScope, S, ALevel) + " " + Keyword("at time zone") + " 'UTC') " +
                   Keyword("at time zone") + " 'UTC'";
        }
        if (AR < 80) {
            Form("DATE_TRUNC");
            return "date_trunc('day', " + Value(AScope, S, ALevel) + ")";
        }
        Form("typed literal TIMESTAMP WITHOUT TIME ZONE");
        return Keyword("timestamp without time zone") + " '2024-02-03 04:05'";
    }

    // A condition over the scope.
    std::string Condition(const TScope &AScope, int ALevel = 0)
    {
        const int next = ALevel + 1;
        const TType type = static_cast<TType>(Below(6));
        // Above level 2 the draw stays below 30, which leaves comparisons, null tests and the
        // boolean column: forms that open no bracketed condition and no subquery.
        const int r = ALevel > 2 ? Below(30) : Below(100);
        if (r < 22) {
            Form("comparison");
            const std::vector<std::string> ops = {"=", "<>", "<", "<=", ">", ">=", "!="};
            // A boolean type is replaced by an integer, and both sides are asked for the same type
            // so that the operator exists for them.
            return Value(AScope, type == B ? I : type, next) + " " + Pick(ops) + " " +
                   Value(AScope, type == B ? I : type, next);
        }
        if (r < 26) {
            Form("IS [NOT] NULL");
            return Value(AScope, type, next) + " " + Keyword(Chance(50) ? "is null" : "is not null");
        }
        if (r < 28) {
            Form("ISNULL / NOTNULL");
            return ColumnOr(AScope, I) + " " + Keyword(Chance(50) ? "isnull" : "notnull");
        }
        // If the scope has no boolean column, a draw of 28 or 29 falls on to AND / OR below.
        if (r < 30) {
            std::string column = ColumnOf(AScope, B);
            if (!column.empty()) {
                Form("boolean column");
                return column;
            }
        }
        if (r < 36) {
            Form("AND / OR");
            return Condition(AScope, next) + Space() + Keyword(Chance(60) ? "and" : "or") + " " +
                   Condition(AScope, next);
        }
        if (r < 40) {
            Form("NOT");
            return Keyword("not") + " (" + Condition(AScope, next) + ")";
        }
        if (r < 45) {
            Form("IN list");
            std::string list;
            for (int i = 0, n = 1 + Below(4); i < n; ++i)
                list += (i ? ", " : "") + Value(AScope, type, 3);
            return Value(AScope, type, next) + (Chance(25) ? " " + Keyword("not") : "") + " " + Keyword("in") + " (" +
                   list + ")";
        }
        if (r < 50) {
            Form("BETWEEN");
            // The bounds are made at level 3 and so contain no AND of their own, which could be
            // taken for the AND of the BETWEEN. Booleans are replaced by numeric.
            const TType t = type == B ? N : type;
            std::string middle = " " + Keyword("between") + " ";
            if (Chance(30)) {
                Form("BETWEEN SYMMETRIC");
                middle = " " + Keyword("between symmetric") + " ";
            } else if (Chance(15)) {
                Form("NOT BETWEEN");
                middle = " " + Keyword("not between") + " ";
            }
            return Value(AScope, t, next) + middle + Value(AScope, t, 3) + " " + Keyword("and") + " " +
                   Value(AScope, t, 3);
        }
        if (r < 55) {
            const int k = Below(6);
            std::string op;
            if (k < 2) {
                Form("LIKE");
                op = Chance(20) ? "not like" : "like";
            } else if (k < 4) {
                Form("ILIKE");
                op = Chance(20) ? "not ilike" : "ilike";
            } else {
                Form("SIMILAR TO");
                op = "similar to";
            }
            // The pattern takes the first two letters of a word: alpha gives '%al%'. None of the
            // words holds "!", so an ESCAPE '!' added below leaves the meaning as it is.
            std::string text = Value(AScope, T, next) + " " + Keyword(op) + " '%" + Pick(kWords).substr(0, 2) + "%'";
            if (Chance(20)) {
                Form("ESCAPE");
                text += " " + Keyword("escape") + " '!'";
            }
            return text;
        }
        if (r < 58) {
            Form("regular expression operator ~");
            return Value(AScope, T, next) + " " + Pick(std::vector<std::string>{"~", "~*", "!~"}) + " '^a'";
        }
        if (r < 63) {
            Form("IS [NOT] DISTINCT FROM");
            return Value(AScope, type, next) + " " + Keyword(Chance(50) ? "is distinct from" : "is not distinct from") +
                   " " + Value(AScope, type, next);
        }
        if (r < 66) {
            Form("IS TRUE / FALSE / UNKNOWN");
            // The brackets make IS TRUE and the like apply to the whole condition and not to its
            // last operand.
            return "(" + Condition(AScope, next) + ") " +
                   Keyword(Pick(std::vector<std::string>{"is true", "is not false", "is unknown", "is not unknown"}));
        }
        if (r < 70) {
            Form("= ANY (ARRAY[...])");
            return Value(AScope, I, next) + " = " + Keyword(Chance(50) ? "any" : "some") + " (" + Keyword("array") +
                   "[1, 2, " + IntLiteral() + "])";
        }
        if (r < 72) {
            Form("ANY of an array literal cast");
            return Value(AScope, I, next) + " <> " + Keyword("all") + " ('{1,2}'::" + Keyword("int") + "[])";
        }
        if (r < 75) {
            Form("row value comparison");
            // Rows are compared place by place, so the types on the right, an integer and a text,
            // must follow the order on the left.
            return "(" + Value(AScope, I, next) + ", " + Value(AScope, T, next) + ") " +
                   Pick(std::vector<std::string>{"=", "<", ">="}) + " (" + IntLiteral() + ", 'm')";
        }
        if (r < 76) {
            Form("ROW() comparison");
            return Keyword("row") + "(" + Value(AScope, I, next) + ", 1) <> " + Keyword("row") + "(1, 1)";
        }
        if (r < 78) {
            Form("OVERLAPS");
            return "(" + Value(AScope, D, next) + ", " + Value(AScope, D, next) + ") " + Keyword("overlaps") + " (" +
                   DateLiteral() + ", " + DateLiteral() + ")";
        }
        if (r < 80) {
            Form("LIKE ANY (ARRAY)");
            return Value(AScope, T, next) + " " + Keyword("like any") + " (" + Keyword("array") + "['a%', 'b%'])";
        }
        // Forms with a subquery, and IN (VALUES ...) beside them. At depth 2, or when the sixth
        // value is drawn, control falls to the plain comparison at the end, so this method always
        // returns a condition.
        if (fDepth < 2) {
            const int k = Below(6);
            if (k == 0) {
                Form("EXISTS");
                return (Chance(25) ? Keyword("not") + " " : "") + Keyword("exists") + " (" +
                       SubQuery({I}, AScope, false) + ")";
            }
            if (k == 1) {
                Form("IN subquery");
                return Value(AScope, I, next) + (Chance(20) ? " " + Keyword("not") : "") + " " + Keyword("in") + " (" +
                       SubQuery({I}, AScope, false) + ")";
            }
            if (k == 2) {
                Form("ALL / ANY subquery");
                return Value(AScope, I, next) + " " + Pick(std::vector<std::string>{">", "<=", "=", "<>"}) + " " +
                       Keyword(Pick(std::vector<std::string>{"all", "any", "some"})) + " (" +
                       SubQuery({I}, AScope, false) + ")";
            }
            if (k == 3) {
                Form("IN (VALUES ...)");
                return Value(AScope, I, next) + " " + Keyword("in") + " (" + Keyword("values") + " (1), (" +
                       IntLiteral() + "))";
            }
            if (k == 4) {
                Form("row IN subquery");
                // The signature must have as many columns as the row on the left, here two
                // integers.
                return "(" + Value(AScope, I, next) + ", " + Value(AScope, I, next) + ") " + Keyword("in") + " (" +
                       SubQuery({I, I}, AScope, false) + ")";
            }
        }
        Form("comparison");
        return Value(AScope, I, next) + " = " + IntLiteral();
    }
    // A column where there is one, otherwise a value at level 3, so the result stays a single
    // operand that a postfix word such as ISNULL can follow.
    std::string ColumnOr(const TScope &AScope, TType AType)
    {
        std::string column = ColumnOf(AScope, AType);
        return column.empty() ? Value(AScope, AType, 3) : column;
    }

    // --- FROM -------------------------------------------------------------

    std::string From(TScope &AScope)
    {
        std::string text = Source(AScope, true);
        // Up to three joins at the top and at most one inside a subquery, to hold the size of the
        // statement down. Each Join() adds its sources to AScope, so a later one can refer to
        // those before it.
        const int joins = fDepth ? Below(2) : Below(4);
        for (int i = 0; i < joins; ++i)
            text += Join(AScope);
        return text;
    }

    std::string Join(TScope &AScope)
    {
        // The sources on the right are gathered apart from AScope, so that code below can tell the
        // two sides from each other. Each branch must add them to AScope before it returns, or the
        // rest of the statement could not use their columns.
        TScope right;
        const int k = Below(100);
        if (k < 12) {
            Form("comma join");
            // Comma and CROSS JOIN pass the scope on, so a table function on the right may refer
            // to the sources on the left. The branch for qualified joins does not, since
            // PostgreSQL refuses such a reference across a RIGHT or FULL join.
            const std::string source = Source(right, true, &AScope);
            AScope.insert(AScope.end(), right.begin(), right.end());
            return "," + Space() + source;
        }
        if (k < 20) {
            Form("CROSS JOIN");
            const std::string source = Source(right, true, &AScope);
            AScope.insert(AScope.end(), right.begin(), right.end());
            return Space() + Keyword("cross join") + " " + source;
        }
        if (k < 27) {
            Form("NATURAL join");
            // The false asks for a plain table. NATURAL compares all columns with equal names, so
            // there is no ON clause; with no name in common it acts as a cross join.
            const std::string source = Source(right, false);
            AScope.insert(AScope.end(), right.begin(), right.end());
            return Space() +
                   Keyword(Pick(std::vector<std::string>{"natural join", "natural left join", "natural full outer join",
                                                         "natural inner join"})) +
                   " " + source;
        }
        if (k < 35) {
            // USING needs a column of the same name on both sides.
            const std::string source = Source(right, false);
            // Both searches come before the right side is added to AScope; after that, an id on
            // the right would be counted for the left as well.
            bool leftHas = false, rightHas = false;
            for (const TSource &s : AScope)
                for (const TColumn &c : s.Columns)
                    leftHas = leftHas || c.Name == "id";
            for (const TSource &s : right)
                for (const TColumn &c : s.Columns)
                    rightHas = rightHas || c.Name == "id";
            AScope.insert(AScope.end(), right.begin(), right.end());
            if (leftHas && rightHas) {
                Form("JOIN ... USING");
                return Space() + Keyword(Pick(kJoins)) + " " + source + " " + Keyword("using") + " (id)";
            }
            Form("INNER JOIN");
            // Without an id on both sides, ON TRUE stands in for USING, so the join still has the
            // condition that each kind in kJoins requires.
            return Space() + Keyword(Pick(kJoins)) + " " + source + " " + Keyword("on") + " " + Keyword("true");
        }
        if (k < 40 && fDepth < 2) {
            Form("bracketed join");
            TScope inner;
            std::string group = "(" + Source(inner, false);
            TScope innerRight;
            const std::string second = Source(innerRight, false);
            // The ON inside the brackets may use just the two sources joined there; the sources to
            // the left of the bracket come into view in the outer ON, which is why there are two
            // scopes, both and all.
            TScope both = inner;
            both.insert(both.end(), innerRight.begin(), innerRight.end());
            group += " " + Keyword(Pick(kJoins)) + " " + second + " " + Keyword("on") + " " + Condition(both, 2) + ")";
            TScope all = AScope;
            all.insert(all.end(), both.begin(), both.end());
            AScope = all;
            return Space() + Keyword(Pick(kJoins)) + " " + group + " " + Keyword("on") + " " + Condition(all, 2);
        }
        if (k < 45 && fDepth < 2) {
            Form("LATERAL subquery");
            const std::string alias = NewAlias();
            // The current scope is passed as the outer one, so the subquery may refer to sources
            // on its left. Its items are named x1 and x2 by the last argument, which agrees with
            // the scope entry below whether or not a column list is written.
            const std::string sub = SubQuery({I, T}, AScope, false, true);
            right.push_back({alias, {{"x1", I}, {"x2", T}}});
            AScope.insert(AScope.end(), right.begin(), right.end());
            std::string columns;
            if (Chance(40)) {
                Form("derived column list");
                columns = "(x1, x2)";
            }
            // A comma, a cross join and a left join are the kinds offered here, since all three
            // let the right side refer to the left.
            const int kind = Below(3);
            if (kind == 0)
                return "," + Space() + Keyword("lateral") + " (" + sub + ") " + alias + columns;
            if (kind == 1)
                return Space() + Keyword("cross join lateral") + " (" + sub + ") " + alias + columns;
            return Space() + Keyword("left join lateral") + " (" + sub + ") " + alias + columns + " " + Keyword("on") +
                   " " + Keyword("true");
        }
        // A qualified join with ON.
        const std::string source = Source(right, true);
        TScope both = AScope;
        both.insert(both.end(), right.begin(), right.end());
        const std::string kind = Pick(kJoins);
        // The kind is found by a word within the text, so "left join" and "left outer join" count
        // as one form.
        Form(kind.find("full") != std::string::npos    ? "FULL JOIN"
             : kind.find("left") != std::string::npos  ? "LEFT JOIN"
             : kind.find("right") != std::string::npos ? "RIGHT JOIN"
                                                       : "INNER JOIN");
        std::string on;
        // One integer column from each side, taken while AScope still holds the left side alone.
        // With both found, 80 percent of the joins compare them, for example t1.id =
        // t2.customer_id, and a quarter of those get a further condition; the others take a free
        // condition over both sides.
        const std::string l = ColumnOf(AScope, I), rr = ColumnOf(right, I);
        if (!l.empty() && !rr.empty() && Chance(80))
            on = l + " = " + rr + (Chance(25) ? " " + Keyword("and") + " " + Condition(both, 2) : "");
        else
            on = Condition(both, 1);
        AScope = both;
        return Space() + Keyword(kind) + " " + source + Space() + Keyword("on") + " " + on;
    }

    // One FROM source; its columns go into the scope. With AOuter, a
    // LATERAL function may refer to the sources before it.
    std::string Source(TScope &AScope, bool AAny, const TScope *AOuter = nullptr)
    {
        const std::string alias = NewAlias();
        // With AAny false the fixed 50 skips every special source below and leads to a plain
        // table.
        const int k = AAny ? Below(100) : 50;
        if (k < 8 && fDepth < 2) {
            Form("derived table");
            std::vector<TType> signature = RandomSignature();
            const bool columnList = Chance(30);
            // The outer scope is empty because a derived table without LATERAL cannot see its
            // neighbours. The names x1, x2 and so on come from the column list or, when there is
            // none, from the items inside, so the scope entry is right either way.
            const std::string sub = SubQuery(signature, {}, false, !columnList);
            std::vector<TColumn> columns;
            std::string list;
            for (size_t i = 0; i < signature.size(); ++i) {
                columns.push_back({"x" + std::to_string(i + 1), signature[i]});
                list += (i ? ", " : "") + columns.back().Name;
            }
            AScope.push_back({alias, columns});
            if (columnList) {
                Form("derived column list");
                return "(" + sub + ") " + alias + "(" + list + ")";
            }
            return "(" + sub + ") " + (Chance(50) ? Keyword("as") + " " : "") + alias;
        }
        if (k < 12) {
            Form("VALUES in FROM");
            AScope.push_back({alias, {{"n", I}, {"s", T}}});
            return "(" + ValuesList({I, T}) + ") " + Keyword("as") + " " + alias + "(n, s)";
        }
        if (k < 16) {
            Form("table function with column list");
            AScope.push_back({alias, {{"n", I}}});
            std::string from = std::to_string(1 + Below(2));
            // A reference to an earlier source needs a caller that passed AOuter and an integer
            // column in it; if either is lacking, the plain call below is used.
            if (AOuter && Chance(50)) {
                const std::string c = ColumnOf(*AOuter, I);
                if (!c.empty()) {
                    Form("LATERAL function");
                    return Keyword("lateral") + " generate_series(1, " + c + ") " + Keyword("as") + " " + alias + "(n)";
                }
            }
            return "generate_series(" + from + ", 3) " + Keyword("as") + " " + alias + "(n)";
        }
        if (k < 18) {
            Form("table function WITH ORDINALITY");
            // WITH ORDINALITY adds a row number as the last column, so the rows (n, k) are (3, 1),
            // (1, 2) and (2, 3).
            AScope.push_back({alias, {{"n", I}, {"k", I}}});
            return "unnest(" + Keyword("array") + "[3, 1, 2]) " + Keyword("with ordinality") + " " + Keyword("as") +
                   " " + alias + "(n, k)";
        }
        if (k < 20) {
            Form("table function without column list");
            // With no column list PostgreSQL names the column of such a function after the alias,
            // so it is referred to as, for example, t4.t4.
            AScope.push_back({alias, {{alias, I}}});
            return "generate_series(1, 2) " + alias;
        }
        if (k < 21) {
            Form("ROWS FROM");
            // The functions run side by side and the shorter one is filled up with NULL: n is 1,
            // 2, NULL while m is 1, 2, 3.
            AScope.push_back({alias, {{"n", I}, {"m", I}}});
            return Keyword("rows from") + " (generate_series(1, 2), generate_series(1, 3)) " + Keyword("as") + " " +
                   alias + "(n, m)";
        }
        const TTable &table = Pick(Tables());
        AScope.push_back({alias, table.Columns});
        std::string prefix;
        if (Chance(3)) {
            Form("FROM ONLY");
            prefix = Keyword("only") + " ";
        }
        // Kept in a variable because TableName() may add "public." at random; the FROM text and
        // the alias in the scope must carry the same spelling.
        const std::string name = TableName(table);
        if (Chance(8)) {
            Form("table with no alias");
            // Replaces the alias of the entry added above, so that columns are written as, for
            // example, public.orders.id.
            AScope.back().Alias = name;
            return prefix + name;
        }
        return prefix + name + " " + (Chance(30) ? Keyword("as") + " " : "") + alias;
    }

    std::string ValuesList(const std::vector<TType> &ASignature)
    {
        std::string text = Keyword("values") + " ";
        for (int row = 0, n = 1 + Below(3); row < n; ++row) {
            text += (row ? ", (" : "(");
            for (size_t i = 0; i < ASignature.size(); ++i)
                text += (i ? ", " : "") + (ASignature[i] == I ? IntLiteral() : "'" + Pick(kWords) + "'");
            text += ")";
        }
        return text;
    }

    // --- queries ----------------------------------------------------------

    // With ANameItems the items are named x1, x2, ... (a derived table's
    // columns).
    std::string SubQuery(const std::vector<TType> &ASignature, const TScope &AOuter, bool AScalar,
                         bool ANameItems = false)
    {
        // The depth is raised for the whole inner query and lowered again afterwards, so tests of
        // fDepth inside see the new value and the caller's later ones the old.
        ++fDepth;
        std::string text = Query(ASignature, false, AOuter, AScalar, ANameItems);
        --fDepth;
        return text;
    }

    // ORDER BY positions, LIMIT / OFFSET / FETCH.
    std::string OrderLimit(size_t AColumns, bool AAllowLimit)
    {
        std::string text;
        if (Chance(45)) {
            Form("ORDER BY");
            text += Space() + Keyword("order by") + " ";
            for (int i = 0, n = 1 + Below(2); i < n; ++i) {
                // Sorts by position, from 1 to AColumns, which fits any select list without
                // knowing its expressions. AColumns must be at least 1.
                text += (i ? ", " : "") + std::to_string(1 + Below(static_cast<int>(AColumns)));
                // Of ten draws, three give DESC, two ASC, one USING with an operator, and four no
                // direction.
                const int d = Below(10);
                if (d < 3)
                    text += " " + Keyword("desc");
                else if (d < 5)
                    text += " " + Keyword("asc");
                else if (d == 5) {
                    Form("ORDER BY USING");
                    text += " " + Keyword("using") + " " + (Chance(50) ? "<" : ">");
                }
                if (Chance(25)) {
                    Form("NULLS FIRST / LAST");
                    text += " " + Keyword(Chance(50) ? "nulls first" : "nulls last");
                }
            }
        }
        if (!AAllowLimit)
            return text;
        // Of 100 draws, 28 add a clause: 15 LIMIT, 3 LIMIT ALL, 3 OFFSET before LIMIT, 5 FETCH and
        // 2 OFFSET alone.
        const int r = Below(100);
        if (r < 15) {
            Form("LIMIT");
            text += Space() + Keyword("limit") + " " + std::to_string(1 + Below(5));
            if (Chance(40)) {
                Form("OFFSET");
                text += " " + Keyword("offset") + " " + std::to_string(Below(3));
            }
        } else if (r < 18) {
            Form("LIMIT ALL");
            text += Space() + Keyword("limit all");
        } else if (r < 21) {
            Form("OFFSET before LIMIT");
            text += Space() + Keyword("offset") + " 1 " + Keyword("limit") + " 2";
        } else if (r < 26) {
            Form("FETCH FIRST");
            text += Space() + (Chance(50) ? Keyword("offset") + " 1 " + Keyword("rows") + " " : std::string()) +
                    Keyword(Pick(std::vector<std::string>{"fetch first", "fetch next"})) + " " +
                    std::to_string(1 + Below(3)) + " " + Keyword(Chance(50) ? "rows only" : "row only");
        } else if (r < 28) {
            Form("OFFSET alone");
            text += Space() + Keyword("offset") + " " + std::to_string(Below(3));
        }
        return text;
    }

    // A query expression whose columns have the types of the signature.
    std::string Query(const std::vector<TType> &ASignature, bool ATop, const TScope &AOuter = {}, bool AScalar = false,
                      bool ANameItems = false)
    {
        std::string text;
        // CTEs are in reach just within the query that declares them. The copy is put back by the
        // destructor of TRestore on either return, so a nested WITH leaves the list of the query
        // around it as it was.
        const std::vector<TTable> outerCtes = fCtes;
        struct TRestore
        {
            std::vector<TTable> &Ctes;
            const std::vector<TTable> &Saved;
            ~TRestore() { Ctes = Saved; }
        } restore{fCtes, outerCtes};
        // Must come before the members, since With() fills the fCtes from which they may read.
        if (Chance(ATop ? 14 : 4) && fDepth < 2)
            text += With();
        // The item names go to the first member alone, because the column names of a set operation
        // are taken from it.
        std::string body = Member(ASignature, AOuter, ANameItems);
        // A scalar subquery gets no further members, so that the LIMIT 1 below closes a single
        // SELECT.
        const int members = AScalar ? 0 : (Chance(ATop ? 15 : 6) ? 1 + Below(2) : 0);
        for (int i = 0; i < members; ++i) {
            const std::string op = Pick(kSetOperators);
            // The first word names the operator, so "except all" counts as EXCEPT. For an operator
            // of one word find() gives npos and substr() returns the whole text.
            Form(op.substr(0, op.find(' ')) == "union"    ? "UNION"
                 : op.substr(0, op.find(' ')) == "except" ? "EXCEPT"
                                                          : "INTERSECT");
            if (op.find("distinct") != std::string::npos)
                Form("UNION DISTINCT");
            std::string next = Member(ASignature, AOuter);
            if (Chance(25)) {
                Form("bracketed set member");
                // The brackets are what lets a member have its own ORDER BY and LIMIT; without
                // them both would belong to the whole set operation or be a syntax error before
                // the next operator.
                next = "(" + next;
                if (Chance(40)) {
                    Form("bracketed member with its own ORDER BY or LIMIT");
                    next +=
                        Space() + Keyword("order by") + " 1 " + Keyword("limit") + " " + std::to_string(1 + Below(3));
                }
                next += ")";
            }
            // Tested in the first round, while body is still the first member by itself, so these
            // brackets do not change how the members are grouped.
            if (i == 0 && Chance(20)) {
                Form("bracketed set member");
                body = "(" + body + ")";
            }
            body += Space() + Keyword(op) + Space() + next;
        }
        text += body;
        // Returns before OrderLimit(), which could add a second LIMIT.
        if (AScalar) {
            // One row at most.
            return text + Space() + Keyword("limit") + " 1";
        }
        return text + OrderLimit(ASignature.size(), true) + Locking(ATop);
    }

    std::string Locking(bool ATop)
    {
        // Locking clauses are written at the very end of a top query and in 2 percent of them.
        if (!ATop || !Chance(2))
            return std::string();
        Form("FOR UPDATE / FOR SHARE");
        return Space() + Keyword(Pick(std::vector<std::string>{"for update", "for share", "for no key update",
                                                               "for update skip locked"}));
    }

    std::string With()
    {
        std::string text = Keyword("with") + " ";
        // Inside a query with its own WITH, members choose from its CTEs alone. Query() has saved
        // the list before this call and restores it, so this method should not be called from
        // elsewhere.
        fCtes.clear();
        if (Chance(35)) {
            Form("WITH RECURSIVE");
            // Starts the text again with WITH RECURSIVE. The WHERE makes the recursion end: with n
            // < 4 the rows are 1, 2, 3 and 4, as 4 is still made from 3 but gives no further row.
            text = Keyword("with recursive") + " r(n) " + Keyword("as") + " (" + Keyword("select") + " 1 " +
                   Keyword("union all") + " " + Keyword("select") + " n + 1 " + Keyword("from") + " r " +
                   Keyword("where") + " n < " + std::to_string(2 + Below(5)) + ")";
            fCtes.push_back({"r", {{"n", I}}});
            // In 60 percent of the cases r is the only CTE; otherwise w follows after a comma in
            // the same WITH.
            if (!Chance(40))
                return text + Space();
            text += "," + Space();
        } else
            Form("WITH");
        const std::vector<TType> signature = RandomSignature();
        std::vector<TColumn> columns;
        std::string list;
        for (size_t i = 0; i < signature.size(); ++i) {
            columns.push_back({"c" + std::to_string(i + 1), signature[i]});
            list += (i ? ", " : "") + columns.back().Name;
        }
        std::string materialized;
        if (Chance(15)) {
            Form("[NOT] MATERIALIZED");
            materialized = Keyword(Chance(50) ? "materialized" : "not materialized") + " ";
        }
        ++fDepth;
        // Built after r is in fCtes, so w may read r, and before w is added, so it cannot refer to
        // itself.
        const std::string body = Query(signature, false);
        --fDepth;
        text += "w(" + list + ") " + Keyword("as") + " " + materialized + "(" + body + ")";
        fCtes.push_back({"w", columns});
        return text + Space();
    }
    // The CTEs that a FROM may name at this point: none, r, w, or both.
    std::vector<TTable> fCtes;

    // One SELECT block (or VALUES) with the signature's columns.
    std::string Member(const std::vector<TType> &ASignature, const TScope &AOuter, bool ANameItems = false)
    {
        // VALUES may stand in for a SELECT inside a subquery, if no item names are asked for (its
        // columns would be called column1, column2) and the signature has just the two types that
        // ValuesList() can write.
        if (!ANameItems && Chance(3) && fDepth > 0 &&
            std::all_of(ASignature.begin(), ASignature.end(), [](TType t) { return t == I || t == T; })) {
            Form("VALUES as a query");
            return ValuesList(ASignature);
        }
        TScope scope;
        std::string from;
        const bool noFrom = Chance(5);
        if (noFrom)
            Form("SELECT without FROM");
        else if (!fCtes.empty() && Chance(50)) {
            const TTable &cte = Pick(fCtes);
            const std::string alias = NewAlias();
            scope.push_back({alias, cte.Columns});
            from = cte.Name + " " + alias;
            const int joins = Below(2);
            for (int i = 0; i < joins; ++i)
                from += Join(scope);
        } else
            from = From(scope);
        // Correlation: the outer sources are visible inside.
        TScope visible = scope;
        // The member's own sources plus those of the query around it. Expressions use visible,
        // which makes subqueries correlated; the scope alone is kept for choosing GROUP BY
        // columns.
        visible.insert(visible.end(), AOuter.begin(), AOuter.end());

        std::string text = Keyword("select");
        const int mode = Below(100);
        if (mode < 8) {
            Form("DISTINCT");
            text += " " + Keyword("distinct");
        } else if (mode < 12 && !noFrom) {
            Form("DISTINCT ON");
            text += " " + Keyword("distinct on") + " (" + Value(visible, I, 2) + ")";
        } else if (mode < 14) {
            Form("SELECT ALL");
            text += " " + Keyword("all");
        }
        text += Space();

        // A member is grouped or has window functions, not both, and neither without a FROM.
        const bool grouped = !noFrom && Chance(25);
        const bool windowed = !grouped && !noFrom && Chance(15);
        std::vector<std::string> groups;
        std::string namedWindow;
        for (size_t i = 0; i < ASignature.size(); ++i) {
            if (i)
                text += "," + Space();
            const TType type = ASignature[i];
            std::string item;
            if (grouped) {
                // In a grouped member every item is either a column that also goes into groups,
                // and so into GROUP BY, or an aggregate. A bare column outside GROUP BY would be
                // refused by the server.
                std::string column = ColumnOf(scope, type);
                if (!column.empty() && Chance(60)) {
                    groups.push_back(column);
                    item = column;
                } else
                    item = Aggregate(visible, type);
            } else if (windowed && (type == I || type == N) && Chance(70)) {
                item = WindowCall(visible, type, namedWindow);
            } else {
                item = Value(visible, type);
            }
            text += item;
            if (ANameItems) {
                // The number follows the position in the signature, which is how the caller knows
                // the columns as x1, x2 and so on.
                text += " " + (Chance(50) ? Keyword("as") + " " : std::string()) + "x" + std::to_string(i + 1);
            } else if (Chance(25)) {
                Form("column alias");
                // 0 gives a quoted name with a blank such as "Col 2", 1 a bare name without AS,
                // and 2 or 3 a name with AS.
                const int a = Below(4);
                if (a == 0) {
                    Form("quoted column alias");
                    text += " \"Col " + std::to_string(i + 1) + "\"";
                } else
                    text += " " + (a == 1 ? std::string() : Keyword("as") + " ") + "x" + std::to_string(i + 1);
            }
        }
        if (!noFrom)
            text += Space() + Keyword("from") + " " + from;
        // 55 percent of the members with a FROM get a WHERE. Without one the second draw raises
        // this to 77.5 percent (55 plus half of 45).
        if (Chance(55) || (noFrom && Chance(50)))
            text += Space() + Keyword("where") + " " + Condition(visible);
        if (grouped) {
            // All items are aggregates here, so grouping is optional: half of the time a column of
            // a random type is tried, and with still no group a fifth get GROUP BY (), the others
            // no GROUP BY at all.
            if (groups.empty() && Chance(50)) {
                std::string column = ColumnOf(scope, static_cast<TType>(Below(6)));
                if (!column.empty())
                    groups.push_back(column);
            }
            if (!groups.empty() || Chance(20)) {
                text += Space() + Keyword("group by") + " " + GroupBy(groups);
            }
            if (Chance(30)) {
                Form("HAVING");
                text += Space() + Keyword("having") + " " + Keyword("count") + "(*) " +
                        Pick(std::vector<std::string>{">", ">=", "<>"}) + " " + std::to_string(Below(3));
            }
        }
        // Filled by WindowCall() when a call refers to w1. The definition has to follow HAVING and
        // come before any ORDER BY, which Query() adds later.
        if (!namedWindow.empty()) {
            Form("WINDOW clause");
            text += Space() + Keyword("window") + " " + namedWindow;
        }
        return text;
    }

    std::string GroupBy(const std::vector<std::string> &AGroups)
    {
        std::string list;
        for (size_t i = 0; i < AGroups.size(); ++i)
            list += (i ? ", " : "") + AGroups[i];
        // An empty list is written as (), the single group of all rows, since GROUP BY with
        // nothing after it is not valid.
        if (AGroups.empty()) {
            Form("GROUP BY ()");
            return "()";
        }
        const int r = Below(100);
        if (r < 8) {
            Form("GROUP BY ROLLUP");
            return Keyword("rollup") + " (" + list + ")";
        }
        if (r < 14) {
            Form("GROUP BY CUBE");
            return Keyword("cube") + " (" + list + ")";
        }
        if (r < 20) {
            Form("GROUP BY GROUPING SETS");
            // For the columns a and b this is ((a, b), ()): one set of groups by both and one
            // total row.
            return Keyword("grouping sets") + " ((" + list + "), ())";
        }
        if (r < 24) {
            Form("GROUP BY DISTINCT");
            return Keyword("distinct") + " " + list;
        }
        Form("GROUP BY");
        return list;
    }

    std::string Aggregate(const TScope &AScope, TType AType)
    {
        std::string call;
        switch (AType) {
        case I:
            if (Chance(50)) {
                Form("COUNT(*)");
                call = Keyword("count") + "(*)";
            } else {
                Form("aggregate");
                // COUNT takes an argument of any type, so the type is drawn afresh and the result
                // is still a whole number.
                call = Keyword("count") + "(" + (Chance(20) ? Keyword("distinct") + " " : "") +
                       Value(AScope, static_cast<TType>(Below(6)), 2) + ")";
            }
            break;
        case N:
            Form("aggregate");
            call = Keyword(Chance(50) ? "sum" : "avg") + "(" + Value(AScope, N, 2) + ")";
            break;
        case T:
            Form("aggregate with ORDER BY");
            // Within an aggregate, ORDER BY 1 sorts by the constant 1; it is not a column position
            // as in the ORDER BY of a query.
            call = "string_agg(" + Value(AScope, T, 2) + ", ', '" +
                   (Chance(50) ? " " + Keyword("order by") + " 1" : "") + ")";
            if (Chance(30)) {
                Form("max of text");
                call = Keyword("max") + "(" + Value(AScope, T, 2) + ")";
            }
            break;
        case D:
            Form("aggregate");
            call = Keyword("min") + "(" + Value(AScope, D, 2) + ")";
            break;
        case B:
            Form("BOOL_AND / EVERY");
            call = Keyword(Chance(50) ? "bool_and" : "every") + "(" + Condition(AScope, 2) + ")";
            break;
        default:
            Form("aggregate");
            call = Keyword("max") + "(" + Value(AScope, S, 2) + ")";
            break;
        }
        // The filter applies to whichever aggregate was built above, so it can follow each of
        // them.
        if (Chance(20)) {
            Form("FILTER (WHERE ...)");
            call += " " + Keyword("filter") + " (" + Keyword("where") + " " + Condition(AScope, 2) + ")";
        }
        return call;
    }

    // The text between the brackets of a window. It may be empty, which gives OVER (), a window of
    // all rows.
    std::string WindowSpec(const TScope &AScope)
    {
        std::string spec;
        if (Chance(60))
            spec += Keyword("partition by") + " " + Value(AScope, static_cast<TType>(Below(6)), 3);
        if (Chance(75)) {
            spec += (spec.empty() ? "" : " ") + Keyword("order by") + " " + Value(AScope, I, 3);
            if (Chance(30))
                spec += " " + Keyword("desc");
            if (Chance(15)) {
                Form("NULLS FIRST / LAST");
                spec += " " + Keyword("nulls last");
            }
            // Frames are added just where an ORDER BY was written, because GROUPS is refused
            // without one.
            if (Chance(35)) {
                Form("window frame");
                const std::string unit = Keyword(Pick(std::vector<std::string>{"rows", "range", "groups"}));
                const int f = Below(4);
                if (f == 0)
                    spec += " " + unit + " " + Keyword("unbounded preceding");
                else if (f == 1)
                    spec += " " + unit + " " + Keyword("between unbounded preceding and current row");
                else if (f == 2 && unit[0] != 'r' && unit[0] != 'R')
                    spec += " " + unit + " " + Keyword("between 1 preceding and 1 following");
                else
                    spec += " " + Keyword("rows between current row and unbounded following");
                if (Chance(20)) {
                    Form("frame EXCLUDE");
                    spec += " " + Keyword(Pick(std::vector<std::string>{"exclude current row", "exclude ties",
                                                                        "exclude no others", "exclude group"}));
                }
            }
        }
        return spec;
    }

    // ANamedWindow belongs to the calling member: the first call that wants a named window defines
    // w1 in it, and later calls of the same member use that definition.
    std::string WindowCall(const TScope &AScope, TType AType, std::string &ANamedWindow)
    {
        Form("window function");
        std::string call;
        if (AType == I)
            call = Keyword(Pick(std::vector<std::string>{"row_number", "rank", "dense_rank"})) + "()";
        else
            call = Keyword(Pick(std::vector<std::string>{"sum", "avg", "max"})) + "(" + Value(AScope, N, 2) + ")";
        // FILTER is allowed for aggregates used as window functions but not for ranking functions
        // such as rank(), hence the test for N.
        if (AType == N && Chance(15)) {
            Form("FILTER (WHERE ...)");
            call += " " + Keyword("filter") + " (" + Keyword("where") + " " + Condition(AScope, 2) + ")";
        }
        if (Chance(20)) {
            if (ANamedWindow.empty())
                ANamedWindow = "w1 " + Keyword("as") + " (" + WindowSpec(AScope) + ")";
            return call + " " + Keyword("over") + " w1";
        }
        return call + " " + Keyword("over") + " (" + WindowSpec(AScope) + ")";
    }

    // These go unescaped into strings of every kind, comments and LIKE patterns, so a new word
    // must be free of quotes, backslashes, dollar signs, "%", "!" and comment marks.
    const std::vector<std::string> kWords = {"alpha", "beta", "gamma", "open", "closed", "north", "south", "red"};
    // Each of these needs an ON or USING after it; cross and natural joins are written by their
    // own branches in Join(). As const members, the lists also keep a generator from being
    // assigned to.
    const std::vector<std::string> kJoins = {"join",       "inner join",      "left join", "left outer join",
                                             "right join", "full outer join", "full join"};
    // The operator must be the first word and any modifier must follow after one blank, since
    // Query() takes the form's name from the text before the blank.
    const std::vector<std::string> kSetOperators = {"union",          "union all",  "except",       "intersect",
                                                    "union distinct", "except all", "intersect all"};
};
