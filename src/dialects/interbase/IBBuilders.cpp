/*
 * Turns parsed keywords, constants, EXTRACT calls and data types into syntax tree nodes whose
 * words have one fixed spelling, however the query wrote them. Each builder gets a concrete node,
 * whose items are either scanner tokens or sub-rules. Sub-rules go back to the parser to be built,
 * while token text is lowered and passed through one shared spelling table. No state is kept
 * between calls except that table, which is filled on first use and then only read.
 */
#include "dialects/interbase/IBBuilders.h"

#include <QHash>

namespace IBBuilders {

namespace {

using N = TvxConcreteNode;

// Valid only for an item that is a token, so the callers test IsToken() first.
const TvxToken *TokenOf(TvxGrammarParser &AParser, const N::TItem &AItem)
{
    return AParser.GetScanner()->GetToken(AItem.TokenIndex);
}

// Looks at the start of the text only: "12" and ".5" count as numbers, while a lone "." and an
// empty text do not. A sign is not accepted.
bool IsNumberText(const QString &AText)
{
    return !AText.isEmpty() && (AText[0].isDigit() || (AText[0] == u'.' && AText.size() > 1));
}

} // namespace

// The lookup is case-sensitive and the keys are lower case, so callers must lower the word first.
QString KeywordSpelling(const QString &ALowerWord)
{
    static const QHash<QString, QString> spellings = [] {
        QHash<QString, QString> h;
        const char *const pairs[][2] = {
            // date-time fields
            {"year", "Year"}, {"month", "Month"}, {"week", "Week"}, {"day", "Day"}, {"hour", "Hour"},
            {"minute", "Minute"}, {"second", "Second"}, {"millisecond", "Millisecond"}, {"weekday", "WeekDay"},
            {"yearday", "YearDay"}, {"timezone_hour", "TimeZone_Hour"}, {"timezone_minute", "TimeZone_Minute"},
            // data types
            {"smallint", "SmallInt"}, {"int", "Int"}, {"integer", "Integer"}, {"bigint", "BigInt"},
            {"int128", "Int128"}, {"float", "Float"}, {"double", "Double"}, {"precision", "Precision"},
            {"date", "Date"}, {"time", "Time"}, {"timestamp", "TimeStamp"}, {"blob", "BLOb"}, {"nchar", "NChar"},
            {"decfloat", "Decfloat"}, {"varchar", "VarChar"}, {"national", "National"}, {"char", "Char"},
            {"character", "Character"}, {"binary", "Binary"}, {"varying", "Varying"}, {"decimal", "Decimal"},
            {"numeric", "Numeric"}, {"with", "With"}, {"without", "Without"}, {"zone", "Zone"},
            // constants
            {"null", "Null"}, {"user", "User"}, {"rdb$db_key", "RDB$DB_Key"}, {"current_date", "Current_Date"},
            {"current_time", "Current_Time"}, {"current_timestamp", "Current_Timestamp"},
            {"localtime", "localtime"}, {"localtimestamp", "localtimestamp"},
            {"current_connection", "Current_Connection"}, {"current_role", "Current_Role"},
            {"current_user", "Current_User"}, {"current_transaction", "Current_Transaction"},
        };
        for (const auto &p : pairs)
            h.insert(QString::fromLatin1(p[0]), QString::fromLatin1(p[1]));
        return h;
    }();
    const auto it = spellings.constFind(ALowerWord);
    if (it != spellings.constEnd())
        return *it;
    // The fallback raises only the first letter, so "foo" becomes "Foo". Words with inner
    // capitals, or ones that must stay lower case such as "localtime", therefore need their own
    // entry in the table.
    QString word = ALowerWord;
    if (!word.isEmpty())
        word[0] = word[0].toUpper();
    return word;
}

TvxOwned<TastNode> BuildSpelledKeyword(TvxGrammarParser &AParser, const TvxConcreteNode &ANode)
{
    // The loop returns on its first item, so later items are ignored and a node without items
    // gives null.
    for (const N::TItem &item : ANode.Items()) {
        if (!item.IsToken())
            return TvxOwned<TastNode>(AParser.Build(*item.Node));
        TvxRuleReader r(AParser, ANode);
        return r.New<TastTokenKeyword>(KeywordSpelling(TokenOf(AParser, item)->val().toLower()));
    }
    return nullptr;
}

// The kind of constant is decided from the first item, then from whether a sub-rule follows it. A
// node without items gives an empty constant.
TvxOwned<TastNode> BuildConstant(TvxGrammarParser &AParser, const TvxConcreteNode &ANode)
{
    TvxRuleReader r(AParser, ANode);
    TvxOwned<TSQLExpressionConstant> constant = r.New<TSQLExpressionConstant>();
    const auto &items = ANode.Items();
    if (items.empty())
        return constant;
    const N::TItem &first = items.front();
    if (!first.IsToken()) {
        constant->AddNode(AParser.Build(*first.Node), false, kNewLine); // a string
        return constant;
    }
    const QString text = TokenOf(AParser, first)->val();
    if (IsNumberText(text)) {
        constant->AddNumber(AnsiBuilders::SharedTokenText(TokenOf(AParser, first)), false, kNewLine);
        return constant;
    }
    const QString lower = text.toLower();
    const QString spelled = KeywordSpelling(lower);
    // This test must come before the single-word cases: DATE followed by a string is a typed
    // literal, and without it the string would be dropped.
    if (items.size() > 1 && !items[1].IsToken()) {
        // DATE, TIME or TIMESTAMP and its string.
        constant->AddKeyword(lower == QLatin1String("timestamp") ? QStringLiteral("Timestamp") : spelled, false,
                             kNewLine);
        constant->AddSpace(kNewLine);
        constant->AddNode(AParser.Build(*items[1].Node), false, kNewLine);
        return constant;
    }
    // These three are added as keywords; the remaining words, such as CURRENT_DATE, are added as
    // builtins.
    if (lower == QLatin1String("null") || lower == QLatin1String("user") || lower == QLatin1String("rdb$db_key"))
        constant->AddKeyword(spelled, false, kNewLine);
    else
        constant->AddBuiltin(spelled, false, kNewLine);
    return constant;
}

// The reader must be advanced over every token in grammar order, even though the token's own text
// is discarded and fixed text is added instead. For example, extract(YEAR from d) becomes
// Extract(Year From d).
TvxOwned<TastNode> BuildExtractExpression(TvxGrammarParser &AParser, const TvxConcreteNode &ANode)
{
    TvxRuleReader r(AParser, ANode);
    TvxOwned<TSQLExpressionNodesList> node = r.New<TSQLExpressionNodesList>();
    TvxOwned<TastNodeWithList> list = r.New<TastNodeWithList>();
    r.Token(); // EXTRACT
    list->AddBuiltin(QStringLiteral("Extract"), false, kNewLine);
    r.Token(); // (
    list->AddSymbol(QStringLiteral("("), false, kNewLine);
    list->Add(r.Node<TastTokenKeyword>());
    r.Token(); // FROM
    list->AddSpace(kNewLine);
    list->AddKeyword(QStringLiteral("From"), false, kNewLine);
    list->AddSpace(kNewLine);
    list->Add(r.Node<TSQLExpressionItem>());
    r.Token(); // )
    list->AddSymbol(QStringLiteral(")"), false, kNewLine);
    node->Items.Set(std::move(list));
    return node;
}

TvxOwned<TastNode> BuildSQLType(TvxGrammarParser &AParser, const TvxConcreteNode &ANode)
{
    const auto &items = ANode.Items();
    if (!items.empty() && !items.front().IsToken())
        return TvxOwned<TastNode>(AParser.Build(*items.front().Node)); // a domain
    TvxRuleReader r(AParser, ANode);
    TvxOwned<TSQLTypeStandard> type = r.New<TSQLTypeStandard>();
    TvxOwned<TastNodeWithList> list = r.New<TastNodeWithList>();
    bool firstWord = true;
    // Tokens are told apart by their text, so decimal(10,2) gives Decimal, (, 10, the comma, 2 and
    // ), with no spaces added between them.
    for (const N::TItem &item : items) {
        if (!item.IsToken())
            continue;
        const QString text = TokenOf(AParser, item)->val();
        if (text == QLatin1String("(") || text == QLatin1String(",") || text == QLatin1String(")")) {
            list->AddSymbol(text, false, kNewLine);
        } else if (IsNumberText(text)) {
            list->AddNumber(text, false, kNewLine);
        } else {
            // Every word after the first stands after a space (National Char,
            // Double Precision, Char Varying, Time With Time Zone).
            list->AddKeyword(KeywordSpelling(text.toLower()), !firstWord, kNewLine);
            firstWord = false;
        }
    }
    type->Tokens.Set(std::move(list));
    return type;
}

} // namespace IBBuilders
