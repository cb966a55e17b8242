// Fresh SELECT statements for measuring and checking parsers on SQL they have
// not seen before (bench/gen_select, the parser's equivalence tests). The
// statements vary as hand-written queries do: joins of every kind, derived
// tables and nested sub-queries, EXISTS and IN, CASE, CAST, IN lists,
// aggregates with GROUP BY and HAVING, ORDER BY, set operators, quoted names,
// comments, and a random layout (line breaks, indentation, letter case of the
// keywords). They keep to the SQL that both the universal dialect and
// PostgreSQL's parser read. No line inside a statement ends in ";" and none
// starts with "#". The same seed gives the same statements.
#pragma once

#include <random>
#include <string>
#include <vector>

// Builds a statement by recursion over random choices. Select makes its FROM list first, because
// From collects the aliases that Expression and Condition pick columns from. Two limits keep the
// recursion finite: ALevel counts nesting inside an expression or condition and cuts off the
// compound forms above 1, while fDepth counts enclosing sub-queries and stops new ones at 2. The
// choices share one random sequence, so adding or removing a draw shifts the ones after it for a
// given seed.
class TvxSelectGenerator
{
public:
    explicit TvxSelectGenerator(unsigned ASeed) : fRandom(ASeed) {}

    // The random sequence and the alias counter run on from call to call, so a statement depends
    // on those made before it. ORDER BY is added here, after the set operators, because it applies
    // to the whole result.
    std::string Statement()
    {
        fDepth = 0;
        std::string text = Query();
        if (Chance(30))
            text += Space() + Keyword("order by") + Space() + OrderList();
        return text;
    }

private:
    std::mt19937 fRandom;
    int fDepth = 0;
    int fAlias = 0;

    // AN must be at least 1; the result runs from 0 to AN - 1. Pick therefore needs a list that is
    // not empty.
    int Below(int AN) { return std::uniform_int_distribution<int>(0, AN - 1)(fRandom); }
    bool Chance(int APercent) { return Below(100) < APercent; }
    template <class T>
    const T &Pick(const std::vector<T> &AList)
    {
        return AList[Below(static_cast<int>(AList.size()))];
    }

    // Blanks between words: mostly one space, sometimes a line break with
    // indentation, now and then a comment.
    std::string Space()
    {
        // A draw of 0 to 74 gives one space, 75 to 92 a line break with 0, 2, 4 or 6 blanks, 93 to
        // 96 a block comment and 97 to 99 a line comment.
        const int r = Below(100);
        if (r < 75)
            return " ";
        if (r < 93)
            return "\n" + std::string(Below(4) * 2, ' ');
        if (r < 97)
            return " /* " + Pick(kWords) + " */ ";
        // Without the line break the comment would swallow the words that follow it.
        return " -- " + Pick(kWords) + "\n  ";
    }
    // One draw sets the style of the whole word: 0 to 4 gives upper case, 5 and 6 a capital first
    // letter, 7 and 8 the text as it stands, and 9 a coin toss for each letter. Only a to z
    // change, so "decimal(10,2)" keeps its digits and brackets.
    std::string Keyword(const std::string &AWord)
    {
        std::string word = AWord;
        const int r = Below(10);
        for (size_t i = 0; i < word.size(); ++i) {
            const bool upper = r < 5 || (r < 7 && i == 0) || (r == 9 && Chance(50));
            if (upper && word[i] >= 'a' && word[i] <= 'z')
                word[i] = static_cast<char>(word[i] - 'a' + 'A');
        }
        return word;
    }

    std::string Table()
    {
        if (Chance(8))
            return "\"" + Pick(kQuotedTables) + "\"";
        std::string name = Pick(kTables);
        if (Chance(15))
            name = Pick(kSchemas) + "." + name;
        return name;
    }
    // An empty AAlias gives the bare name; otherwise the result reads like t3.price or t3."Unit
    // Price".
    std::string Column(const std::string &AAlias)
    {
        std::string name = Chance(6) ? "\"" + Pick(kQuotedColumns) + "\"" : Pick(kColumns);
        return AAlias.empty() ? name : AAlias + "." + name;
    }
    // The counter goes up before the remainder is taken, so the names run from t1 to t49, then t0,
    // then t1 again.
    std::string NewAlias() { return "t" + std::to_string(++fAlias % 50); }

    std::string Literal()
    {
        switch (Below(5)) {
        case 0:
            return std::to_string(Below(1000));
        case 1:
            return std::to_string(Below(100)) + "." + std::to_string(Below(100));
        case 2:
            return "'" + Pick(kWords) + (Chance(10) ? "''s" : "") + "'";
        case 3:
            // The parts give years 1990 to 1999, months 01 to 09 and days 10 to 19, so the text is
            // a real date in every case.
            return "'199" + std::to_string(Below(10)) + "-0" + std::to_string(1 + Below(9)) + "-1" +
                   std::to_string(Below(10)) + "'";
        default:
            return Keyword("null");
        }
    }

    // A value expression over the aliases in scope.
    std::string Expression(const std::vector<std::string> &AScope, int ALevel = 0)
    {
        const std::string alias = AScope.empty() ? std::string() : Pick(AScope);
        // Above level 1 the draw stays below 47, which leaves only a column or a literal and ends
        // the recursion. A sum at level 0 may have compound operands at level 1, but their own
        // parts, at level 2, are simple.
        const int r = ALevel > 1 ? Below(47) : Below(100);
        if (r < 35)
            return Column(alias);
        if (r < 47)
            return Literal();
        if (r < 60)
            return Expression(AScope, ALevel + 1) + " " + Pick(kArithmetic) + " " + Expression(AScope, ALevel + 1);
        if (r < 66)
            return "(" + Expression(AScope, ALevel + 1) + ")";
        if (r < 76)
            return Keyword(Pick(kFunctions)) + "(" + Expression(AScope, ALevel + 1) + ")";
        if (r < 83)
            return Keyword("cast") + "(" + Expression(AScope, ALevel + 1) + " " + Keyword("as") + " " +
                   Keyword(Pick(kTypes)) + ")";
        if (r < 93) {
            std::string text = Keyword("case");
            // Conditions and results start at level 2, so a CASE never holds another CASE or a
            // sub-query.
            const int whens = 1 + Below(2);
            for (int i = 0; i < whens; ++i)
                text += Space() + Keyword("when") + " " + Condition(AScope, 2) + " " + Keyword("then") + " " +
                        Expression(AScope, 2);
            if (Chance(60))
                text += Space() + Keyword("else") + " " + Expression(AScope, 2);
            return text + Space() + Keyword("end");
        }
        // Scalar sub-queries appear only at depth 0; deeper down the same draw gives a column.
        if (fDepth < 1)
            return "(" + SubQuery(1) + ")";
        return Column(alias);
    }

    std::string Condition(const std::vector<std::string> &AScope, int ALevel = 0)
    {
        // Above level 1 the draw stays below 60, which rules out AND, OR, bracketed conditions and
        // sub-queries. The tests that remain have plain columns or literals as operands.
        const int r = ALevel > 1 ? Below(60) : Below(100);
        if (r < 35)
            return Expression(AScope, ALevel + 1) + " " + Pick(kComparisons) + " " + Expression(AScope, ALevel + 1);
        if (r < 45) {
            std::string list;
            const int n = 1 + Below(6);
            for (int i = 0; i < n; ++i)
                list += (i ? ", " : "") + Literal();
            return Expression(AScope, ALevel + 1) + (Chance(20) ? " " + Keyword("not") : "") + " " + Keyword("in") +
                   " (" + list + ")";
        }
        if (r < 50)
            return Expression(AScope, ALevel + 1) + " " + Keyword("between") + " " + Literal() + " " +
                   Keyword("and") + " " + Literal();
        if (r < 55)
            return Column(AScope.empty() ? std::string() : Pick(AScope)) + " " + Keyword("like") + " '%" +
                   Pick(kWords) + "%'";
        if (r < 60)
            return Column(AScope.empty() ? std::string() : Pick(AScope)) + " " + Keyword("is") +
                   (Chance(50) ? " " + Keyword("not") : "") + " " + Keyword("null");
        if (r < 75)
            return Condition(AScope, ALevel + 1) + Space() + Keyword(Chance(60) ? "and" : "or") + " " +
                   Condition(AScope, ALevel + 1);
        if (r < 82)
            return "(" + Condition(AScope, ALevel + 1) + ")";
        if (r < 86)
            return Keyword("not") + " (" + Condition(AScope, ALevel + 1) + ")";
        // EXISTS and IN sub-queries may start at depth 0 or 1. At depth 2 the draw falls through
        // to the plain comparison at the end.
        if (fDepth < 2) {
            if (Chance(50))
                return (Chance(20) ? Keyword("not") + " " : "") + Keyword("exists") + " (" + SubQuery(1) + ")";
            return Expression(AScope, ALevel + 1) + " " + Keyword("in") + " (" + SubQuery(1) + ")";
        }
        return Column(AScope.empty() ? std::string() : Pick(AScope)) + " = " + Literal();
    }

    // A FROM list; fills the aliases it brings into scope.
    std::string From(std::vector<std::string> &AScope)
    {
        std::string text = Source(AScope);
        // This makes one to four sources at the top, but only one or two inside a sub-query.
        const int joins = fDepth ? Below(2) : Below(4);
        for (int i = 0; i < joins; ++i) {
            const std::string kind = Pick(kJoins);
            // The new alias is kept apart until the join is written, so that ON can compare a
            // column from the left with one from the right, such as t1.id = t2.code.
            std::vector<std::string> right;
            const std::string source = Source(right);
            if (kind == "cross join" || kind == ",") {
                text += (kind == "," ? std::string(",") : Space() + Keyword(kind)) + Space() + source;
            } else {
                std::vector<std::string> both = AScope;
                both.insert(both.end(), right.begin(), right.end());
                text += Space() + Keyword(kind) + " " + source + Space() + Keyword("on") + " " +
                        Column(Pick(AScope)) + " = " + Column(Pick(right)) +
                        (Chance(25) ? " " + Keyword("and") + " " + Condition(both, 2) : "");
            }
            AScope.insert(AScope.end(), right.begin(), right.end());
        }
        return text;
    }

    std::string Source(std::vector<std::string> &AScope)
    {
        // The alias is taken before any sub-query is built, so a derived table named t1 has t2 as
        // the first source within it.
        const std::string alias = NewAlias();
        AScope.push_back(alias);
        if (fDepth < 2 && Chance(10))
            return "(" + SubQuery(1) + ") " + (Chance(50) ? Keyword("as") + " " : "") + alias;
        return Table() + " " + (Chance(30) ? Keyword("as") + " " : "") + alias;
    }

    // Raises fDepth only while the inner SELECT is built, so whatever follows sees the old depth
    // again. The inner SELECT starts with its own empty scope and so never refers to outer
    // aliases.
    std::string SubQuery(int ADeeper)
    {
        fDepth += ADeeper;
        std::string text = Select();
        fDepth -= ADeeper;
        return text;
    }

    std::string Query()
    {
        std::string text = Select();
        while (Chance(12))
            text += Space() + Keyword(Pick(kSetOperators)) + Space() + Select();
        return text;
    }

    std::string Select()
    {
        std::vector<std::string> scope;
        // From adds at least one alias, so the picks from scope below have something to choose
        // from.
        const std::string from = From(scope);
        std::string text = Keyword("select") + (Chance(10) ? " " + Keyword("distinct") : "") + Space();
        const bool grouped = Chance(30);
        std::vector<std::string> groups;
        if (grouped) {
            const int n = 1 + Below(3);
            for (int i = 0; i < n; ++i)
                groups.push_back(Column(Pick(scope)));
        }
        const int items = 1 + Below(fDepth ? 2 : 5);
        for (int i = 0; i < items; ++i) {
            if (i)
                text += "," + Space();
            // Grouping columns fill the select list first and aggregates take the rest: one group
            // and three items give one column and two aggregates. With three groups and two items,
            // the third group stands only in GROUP BY.
            if (grouped && i < static_cast<int>(groups.size()))
                text += groups[i];
            else if (grouped)
                text += Keyword(Pick(kAggregates)) + "(" +
                        (Chance(15) ? Keyword("distinct") + " " : "") + Expression(scope, 2) + ")";
            else if (Chance(4)) {
                text += "*";
                // Skips the alias below, since * cannot take one.
                continue;
            } else
                text += Expression(scope);
            if (Chance(30))
                text += " " + (Chance(50) ? Keyword("as") + " " : "") + "x" + std::to_string(i + 1);
        }
        text += Space() + Keyword("from") + " " + from;
        if (Chance(65))
            text += Space() + Keyword("where") + " " + Condition(scope);
        if (grouped) {
            text += Space() + Keyword("group by") + " ";
            for (size_t i = 0; i < groups.size(); ++i)
                text += (i ? ", " : "") + groups[i];
            if (Chance(30))
                text += Space() + Keyword("having") + " " + Keyword(Pick(kAggregates)) + "(" +
                        Column(Pick(scope)) + ") " + Pick(kComparisons) + " " + std::to_string(Below(100));
        }
        return text;
    }

    std::string OrderList()
    {
        std::string text;
        const int n = 1 + Below(3);
        // Below(1) is always 0, so each sort key is position 1, which exists however few items the
        // select list has.
        for (int i = 0; i < n; ++i)
            text += (i ? ", " : "") + std::to_string(1 + Below(1)) +
                    (Chance(40) ? " " + Keyword(Chance(50) ? "asc" : "desc") : "");
        return text;
    }

    const std::vector<std::string> kTables = {"orders",  "customer", "lineitem", "part",   "supplier", "nation",
                                              "region",  "partsupp", "invoice",  "ledger", "account",  "employee",
                                              "product", "store",    "shipment", "item",   "payment",  "address"};
    const std::vector<std::string> kSchemas = {"sales", "stock", "hr", "archive"};
    const std::vector<std::string> kQuotedTables = {"Order Details", "Sales 2019", "Ship-To", "Client List"};
    const std::vector<std::string> kColumns = {"id",     "name",   "price",  "qty",   "amount", "status",
                                               "code",   "city",   "total",  "note",  "kind",   "score",
                                               "weight", "region", "budget", "level", "rate",   "balance"};
    const std::vector<std::string> kQuotedColumns = {"Unit Price", "First Name", "ZIP", "Due-Date"};
    // These go unescaped into string literals, LIKE patterns and comments, so a word must hold no
    // single quote, line break or comment end.
    const std::vector<std::string> kWords = {"alpha", "beta", "gamma", "open", "closed", "north", "south", "red"};
    const std::vector<std::string> kArithmetic = {"+", "-", "*", "/", "||"};
    const std::vector<std::string> kComparisons = {"=", "<>", "<", "<=", ">", ">="};
    const std::vector<std::string> kFunctions = {"upper", "lower", "abs", "coalesce", "trim"};
    const std::vector<std::string> kAggregates = {"count", "sum", "avg", "min", "max"};
    const std::vector<std::string> kTypes = {"integer", "varchar(20)", "decimal(10,2)", "char(5)", "date"};
    // From recognises the cross join and the comma by these exact spellings; the other entries get
    // an ON clause.
    const std::vector<std::string> kJoins = {"join",       "inner join",      "left join", "left outer join",
                                             "right join", "full outer join", "cross join", ","};
    const std::vector<std::string> kSetOperators = {"union", "union all", "except", "intersect"};
};
