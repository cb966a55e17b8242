/*
 * Splits MySQL text into tokens on top of the shared ANSI scanner and supplies the keyword and
 * symbol tables that go with the token kinds. InitStartTable maps the first character of a token
 * to a start state, and ReadDialectToken sends the dialect's own states to the readers for quoted
 * texts, parameters, operators and hash comments. Two flags set at construction, ANSI quotes and
 * backslash escapes, steer both these readers and the plain tables used for reading ahead, so the
 * two routes have to agree. Keyword kinds are calculated from the position in kKeywords, and the
 * lookup index, the word list and the token table all take them from that one calculation.
 */
#include "dialects/mysql/MYSQLScan.h"

#include <iterator>
#include <utility>

namespace {

// The keywords in kind order. Their kinds rise in this order from
// mykFirstKeyword, skipping the kinds of the symbols and comments (kRuns
// gives where each run starts).
const char16_t *const kKeywords[] = {
    // 14 ... 251
    u"avg", u"group_concat", u"min", u"max", u"sum", u"bit_and", u"bit_or", u"bit_xor", u"std", u"stddev",
    u"stddev_pop", u"stddev_samp", u"var_pop", u"var_samp", u"variance", u"count", u"add", u"all", u"alter",
    u"analyze", u"and", u"as", u"asc", u"asensitive", u"before", u"between", u"bigint", u"binary", u"blob", u"both",
    u"by", u"call", u"cascade", u"case", u"change", u"char", u"character", u"check", u"collate", u"column",
    u"condition", u"constraint", u"continue", u"convert", u"create", u"cross", u"cursor", u"database", u"databases",
    u"day_hour", u"day_microsecond", u"day_minute", u"day_second", u"dec", u"decimal", u"declare", u"default",
    u"delayed", u"delete", u"desc", u"describe", u"deterministic", u"distinct", u"distinctrow", u"div", u"double",
    u"drop", u"dual", u"each", u"else", u"elseif", u"enclosed", u"escaped", u"exists", u"exit", u"explain",
    u"false", u"fetch", u"float", u"float4", u"float8", u"for", u"force", u"foreign", u"from", u"fulltext",
    u"grant", u"group", u"having", u"high_priority", u"hour_microsecond", u"hour_minute", u"hour_second",
    u"ignore", u"in", u"index", u"infile", u"inner", u"inout", u"insensitive", u"insert", u"int", u"int1", u"int2",
    u"int3", u"int4", u"int8", u"integer", u"interval", u"into", u"is", u"iterate", u"join", u"key", u"keys",
    u"kill", u"leading", u"leave", u"left", u"like", u"limit", u"lines", u"load", u"lock", u"long", u"longblob",
    u"longtext", u"loop", u"low_priority", u"match", u"mediumblob", u"mediumint", u"mediumtext", u"middleint",
    u"minute_microsecond", u"minute_second", u"mod", u"modifies", u"natural", u"not", u"no_write_to_binlog",
    u"null", u"numeric", u"on", u"optimize", u"option", u"optionally", u"or", u"order", u"out", u"outer",
    u"outfile", u"precision", u"primary", u"procedure", u"purge", u"raid0", u"read", u"reads", u"real",
    u"references", u"regexp", u"release", u"rename", u"repeat", u"replace", u"require", u"restrict", u"return",
    u"revoke", u"right", u"rlike", u"schema", u"schemas", u"second_microsecond", u"select", u"sensitive",
    u"separator", u"set", u"show", u"smallint", u"soname", u"spatial", u"specific", u"sql", u"sqlexception",
    u"sqlstate", u"sqlwarning", u"sql_big_result", u"sql_calc_found_rows", u"sql_small_result", u"ssl",
    u"starting", u"straight_join", u"table", u"terminated", u"then", u"tinyblob", u"tinyint", u"tinytext", u"to",
    u"trailing", u"trigger", u"true", u"undo", u"union", u"unique", u"unlock", u"unsigned", u"update", u"usage",
    u"use", u"using", u"utc_date", u"utc_time", u"utc_timestamp", u"values", u"varbinary", u"varchar",
    u"varcharacter", u"varying", u"when", u"where", u"while", u"with", u"write", u"x509", u"xor", u"year_month",
    u"zerofill", u"action", u"bit", u"date", u"enum", u"no", u"text", u"time", u"timestamp",
    // 256
    u"recursive",
    // 260 ... 277
    u"window", u"partition", u"range", u"rows", u"unbounded", u"preceding", u"current", u"row", u"following",
    u"share", u"mode", u"offset", u"sql_buffer_result", u"sql_cache", u"sql_no_cache", u"fields", u"dumpfile",
    u"rollup",
    // 280, 281
    u"lateral", u"full",
    // 285 ... 292
    u"escape", u"against", u"language", u"query", u"expansion", u"boolean", u"some", u"any",
    // 306 ... 349
    u"position", u"over", u"timestampdiff", u"timestampadd", u"year", u"yy", u"yyyy", u"quarter", u"qq", u"q",
    u"month", u"mm", u"m", u"dayofyear", u"dy", u"y", u"day", u"dd", u"d", u"w", u"week", u"wk", u"ww", u"weekday",
    u"dw", u"hour", u"hh", u"minute", u"mi", u"n", u"second", u"ss", u"s", u"millisecond", u"ms", u"microsecond",
    u"mcs", u"nanosecond", u"ns", u"tzoffset", u"tz", u"iso_week", u"isowk", u"isoww",
    // 351, 352
    u"t", u"ts",
    // 354
    u"guid",
    // 356 ... 377
    u"fn", u"substring", u"trim", u"extract", u"timezone_hour", u"timezone_minute", u"end", u"bool", u"datetime",
    u"geometry", u"point", u"linestring", u"polygon", u"multigeometry", u"multipoint", u"multilinestring",
    u"multipolygon", u"nchar", u"nvarchar", u"national", u"fixed", u"cast",
    // 379 ... 417
    u"f_connections", u"f_cpu_busy", u"f_cursor_rows", u"f_datefirst", u"f_dbts", u"f_error", u"f_fetch_status",
    u"f_identity", u"f_idle", u"f_io_busy", u"f_langid", u"f_language", u"f_lock_timeout", u"f_max_connections",
    u"f_max_precision", u"f_nestlevel", u"f_options", u"f_pack_received", u"f_pack_sent", u"f_packet_errors",
    u"f_procid", u"f_remserver", u"f_rowcount", u"f_servername", u"f_servicename", u"f_spid", u"f_textsize",
    u"f_timeticks", u"f_total_errors", u"f_total_read", u"f_total_write", u"f_trancount", u"f_version",
    u"current_date", u"current_time", u"current_timestamp", u"current_user", u"localtime", u"localtimestamp",
    // 428, 429
    u"except", u"intersect",
};
static_assert(std::size(kKeywords) == 377, "377 word keywords (the lone & is the 378th)");

// Each run of keywords: its first index in kKeywords and its first kind.
struct TRun
{
    // Runs are sorted by First, and each one reaches up to the First of the next.
    int First;
    int Kind;
};
// A word added to or taken from a run moves the First of each run after it. The kinds have to stay
// equal to the myk constants, because nothing here looks a kind up by name.
constexpr TRun kRuns[] = {{0, 14},    {238, 256}, {239, 260}, {257, 280}, {259, 285}, {267, 306},
                          {311, 351}, {313, 354}, {314, 356}, {336, 379}, {375, 428}};
// These checks compare the length of a run with its span of kinds. They can't notice two words
// swapped inside a run, which would exchange their kinds.
static_assert(kRuns[1].First - kRuns[0].First == 251 - 14 + 1);
static_assert(kRuns[3].First - kRuns[2].First == 277 - 260 + 1);
static_assert(kRuns[5].First - kRuns[4].First == 292 - 285 + 1);
static_assert(kRuns[6].First - kRuns[5].First == 349 - 306 + 1);
static_assert(kRuns[9].First - kRuns[8].First == 377 - 356 + 1);
static_assert(kRuns[10].First - kRuns[9].First == 417 - 379 + 1);
static_assert(std::size(kKeywords) - kRuns[10].First == 429 - 428 + 1);

// Finds the last run that starts at or before the index and adds the distance into it. Index 240
// falls in the run {239, 260}, so its kind is 260 + 240 - 239 = 261, the second word of that run,
// "partition". AIndex must be a valid index of kKeywords; it is not checked.
int KeywordKindAt(int AIndex)
{
    int run = 0;
    for (int i = 0; i < int(std::size(kRuns)); ++i)
        if (kRuns[i].First <= AIndex)
            run = i;
    return kRuns[run].Kind + AIndex - kRuns[run].First;
}

// The longest keyword (no_write_to_binlog, f_max_connections ...); longer
// identifiers are never looked up.
constexpr int kLongestKeyword = 19;

// The start states of the dialect beyond the shared ones.
enum TStartState : int16_t {
    // Numbering starts at the first value the shared scanner leaves to dialects, so these states
    // can't collide with the shared ones.
    sBackquote = assFirstDialectState,
    sDoubleQuote,
    sParameter,
    sOperator,
    sHash,
    sSingleQuote,
};

// Built on the first call and kept for the rest of the process, so the pointer that ScannerKinds
// hands out stays valid for each scanner.
const TvxKeywordIndex &KeywordIndex()
{
    static const TvxKeywordIndex index = [] {
        TvxKeywordIndex kinds;
        for (int i = 0; i < int(std::size(kKeywords)); ++i)
            kinds.Add(kKeywords[i], KeywordKindAt(i));
        return kinds;
    }();
    return index;
}

// The kind of each shared symbol the shared reader reads here ("(", ")",
// "*", "+", ",", ";", "%", "{", "}", "/", ".", ".*"); the operators MySQL
// spells its own way are read by ReadOperator.
const int kSymbolKinds[asSymbolCount] = {
    mykSemicolon, mykLParen,    mykRParen,    mykStar,       mykEqual,   mykDotStar,      mykPlus,
    mykMinus,     mykConcat,    mykSlash,     mykPercent,    mykLBrace,  mykRBrace,       mykQuestionEqual,
    mykNotEqual,  mykBangEqual, mykLessEqual, mykNotGreater, mykLess,    mykGreaterEqual, mykNotLess,
    mykGreater,   mykDot,       mykComma};

TvxAnsiTokenKinds ScannerKinds()
{
    TvxAnsiTokenKinds k;
    k.QuotedIdentifier = mykDoubleQuotedIdentifier;
    k.String = mykString;
    k.QuestionParameter = mykQuestionParameter;
    k.ColonParameter = mykColonParameter;
    k.AtParameter = mykAtParameter;
    k.Integer = mykInteger;
    k.Real = mykReal;
    k.HexNumber = mykHexNumber;
    k.Identifier = mykIdentifier;
    // This array is indexed by the shared symbol numbers, so its order is fixed by them. The
    // symbol texts in TokenTable follow the same order.
    k.SymbolKinds = kSymbolKinds;
    k.LineComment = mykLineComment;
    k.BlockComment = mykBlockComment;
    k.NestedBlockComments = false;
    // In MySQL two dashes open a comment only when a blank or control character follows, so 5--3
    // is 5 minus a negated 3.
    k.DashCommentNeedsBlank = true;
    k.ExecutableComments = true;
    k.Unknown = mykUnknown;
    k.Keywords = &KeywordIndex();
    // The limit comes from sql_calc_found_rows, which has 19 characters. A longer word added to
    // kKeywords needs a larger limit, or it would be read as a plain identifier.
    k.LongestKeyword = kLongestKeyword;
    return k;
}

// Decides which characters can continue a name; the readers of numbers and parameters share it
// through direct calls. A negative value is the end of the text and ends the name.
bool IsNameChar(int c)
{
    if (c < 0)
        return false;
    if (c < 128)
        return c == 0 || c == '$' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               c == '_' || c == 127;
    // Beyond ASCII only 160, the no-break space, is refused. InitStartTable treats it as a blank,
    // so it has to end a name as well.
    return c <= 159 || c >= 161;
}

} // namespace

// The default matches a server without ANSI_QUOTES and NO_BACKSLASH_ESCAPES: "x" is a string and a
// backslash escapes.
MYSQLScanner::MYSQLScanner() : MYSQLScanner(false, true) {}

MYSQLScanner::MYSQLScanner(bool AAnsiQuotes, bool ABackslashEscapes)
    : TvxAnsiScanner(ScannerKinds()), fAnsiQuotes(AAnsiQuotes), fBackslashEscapes(ABackslashEscapes)
{
    // Read ahead as plain tokens (the shared tables keep the starts of the
    // dialect's states): quoted texts without a backslash where it escapes,
    // and "=" (ReadOperator's one "=").
    TvxPlainTables &plain = MakePlainTables();
    // The kinds must equal those ReadDialectToken gives in the same mode. Otherwise a quoted text
    // would change its kind depending on whether it was read ahead or by the readers below.
    const std::pair<char, int> quoted[] = {
        {'\'', mykString}, {'"', fAnsiQuotes ? mykDoubleQuotedIdentifier : mykString}, {'`', mykBackquotedIdentifier}};
    for (const auto &[c, kind] : quoted) {
        plain.Start[int(c)] = TvxPlainTables::Quoted;
        plain.Kind[int(c)] = kind;
    }
    // Where backslashes escape, a quote after one may not be the closing quote, so the plain
    // reading has to stop there. Without escapes the next single quote can be judged on its own.
    plain.StopAtBackslash = fBackslashEscapes;
    // "=" can be a plain symbol because ReadOperator knows no longer operator that starts with it.
    // "<" can't, since its kind depends on the characters that follow.
    plain.Start[int('=')] = TvxPlainTables::Symbol;
    plain.Kind[int('=')] = mykEqual;
}

// Together with the default scanner, these three fix the four combinations of the two flags. The
// first argument is ANSI quotes, the second is backslash escapes.
MYSQLANSIScanner::MYSQLANSIScanner() : MYSQLScanner(true, true) {}
MYSQLNoEscapesScanner::MYSQLNoEscapesScanner() : MYSQLScanner(false, false) {}
MYSQLANSINoEscapesScanner::MYSQLANSINoEscapesScanner() : MYSQLScanner(true, false) {}

// --- tables -------------------------------------------------------------------

const std::vector<std::pair<QString, int>> &MYSQLScanner::Keywords()
{
    static const std::vector<std::pair<QString, int>> words = [] {
        std::vector<std::pair<QString, int>> result;
        for (int i = 0; i < int(std::size(kKeywords)); ++i)
            result.emplace_back(QString::fromUtf16(kKeywords[i]), KeywordKindAt(i));
        return result;
    }();
    return words;
}

// Goes through the same index and length limit as the scanner, so the answer agrees with the kind
// the scanner uses for an unquoted word.
int MYSQLScanner::KeywordKind(QStringView AText)
{
    return KeywordIndex().Find(AText, kLongestKeyword);
}

// Pairs each kind with a text: a class name for kinds whose text varies, the word itself for
// keywords, the spelling for symbols. It is filled once, on the first call.
const TvxTokenTable &MYSQLScanner::TokenTable()
{
    static const TvxTokenTable table = [] {
        TvxTokenTable t;
        const std::pair<const char *, int> classes[] = {
            {"integer", mykInteger},
            {"real", mykReal},
            {"hex number", mykHexNumber},
            {"identifier", mykIdentifier},
            {"backquoted identifier", mykBackquotedIdentifier},
            {"quoted identifier", mykDoubleQuotedIdentifier},
            {"string", mykString},
            {"question parameter", mykQuestionParameter},
            {"colon parameter", mykColonParameter},
            {"at parameter", mykAtParameter},
            {"ampersand parameter", mykAmpersandParameter},
            {"line comment", mykLineComment},
            {"hash comment", mykHashComment},
            {"block comment", mykBlockComment},
            {"unknown character", mykUnknown},
        };
        for (const auto &c : classes)
            t.AddTokenClass(QString::fromLatin1(c.first), c.second);
        for (const auto &k : Keywords())
            t.AddKeyword(k.first, k.second);
        static const char *const symbols[] = {";", "(", ")", "*", "=", ".*", "+", "-", "||", "/", "%", "{",
                                              "}", "?=", "<>", "!=", "<=", "!>", "<", ">=", "!<", ">", ".", ","};
        // Only the number of symbols is checked. The order has to follow kSymbolKinds by hand:
        // ".*" is at index 5 here, as mykDotStar is there.
        static_assert(std::size(symbols) == asSymbolCount);
        for (int i = 0; i < asSymbolCount; ++i)
            t.AddSymbol(QString::fromLatin1(symbols[i]), kSymbolKinds[i]);
        // These operators have no shared symbol number, so they carry their kinds themselves. They
        // come from ReadOperator and ReadParameterToken.
        const std::pair<const char *, int> own[] = {
            {"&&", mykAndAnd},        {":=", mykAssign},      {"|", mykBar},         {"&", mykAmpersand},
            {"<<", mykShiftLeft},     {">>", mykShiftRight},  {"^", mykCaret},       {"~", mykTilde},
            {"->", mykArrow},         {"->>", mykDoubleArrow}, {"<=>", mykNullSafeEqual}};
        for (const auto &s : own)
            t.AddSymbol(QString::fromLatin1(s.first), s.second);
        return t;
    }();
    return table;
}

// --- scanning -----------------------------------------------------------------

void MYSQLScanner::InitStartTable()
{
    // A character given no other state below starts an identifier, which covers letters, "_", "$"
    // and the characters beyond ASCII except 160.
    start->SetDefaultState(assIdentifier);
    // Line feed (10) and carriage return (13) are kept out of the blanks because line breaks are
    // tokens of their own.
    for (int c = 1; c <= 32; ++c)
        if (c != 10 && c != 13)
            start->SetItems(char16_t(c), assSpace);
    start->SetItems(char16_t(160), assSpace);
    for (char16_t c : {u'[', u'\\', u']'})
        start->SetItems(c, assNoToken);
    start->SetItems(u'`', sBackquote);
    start->SetItems(u'\'', sSingleQuote);
    start->SetItems(u'"', sDoubleQuote);
    // The shared symbols are entered first and the dialect's entries after them. "-", "<" and "?"
    // are among the shared symbols too, and the later entries send them to ReadOperator and
    // ReadParameterToken instead.
    SetSymbolStarts(assSymbol);
    for (char16_t c : {u'-', u'<', u'>', u'!', u'|', u'=', u'^', u'~'})
        start->SetItems(c, sOperator);
    for (char16_t c = u'0'; c <= u'9'; ++c)
        start->SetItems(c, assNumber);
    // "?", ":" and "&" share this state although they also start "?=", ":=" and "&&";
    // ReadParameterToken sorts these out.
    for (char16_t c : {u'@', u'?', u':', u'&'})
        start->SetItems(c, sParameter);
    start->SetItems(u'#', sHash);
}

// Gives the shared scanner the same name rule that ReadNumber and ReadParameterToken use, so a
// name ends at the same character whichever reader takes it.
bool MYSQLScanner::IsIdentChar(int c) const
{
    return IsNameChar(c);
}

// Looks ahead over the whole run before taking anything, then ends in one of three ways: a hex or
// binary number, the shared number reader, or an identifier.
void MYSQLScanner::ReadNumber(TvxToken &AToken)
{
    // The server reads a run of name characters that starts with a digit as
    // one word: a number when it is digits (a fraction or an exponent may
    // follow: 1.5x and 1e5x are a number and a name), 0x and hexadecimal
    // digits, or 0b and binary digits (the "x" and "b" in lower case); a
    // name otherwise (1abc, 12e, 0X1F, 0b12, 1$).
    int end = pos;
    // IsNameChar accepts character 0, so it is excluded here explicitly to end the run.
    while (end < fCharCount && fChars[end] != 0 && IsNameChar(fChars[end]))
        ++end;
    // An empty range counts as a failure, so a prefix with no digits after it never passes.
    auto all = [&](int AFrom, bool (*AIs)(char16_t)) {
        if (AFrom >= end)
            return false;
        for (int p = AFrom; p < end; ++p)
            if (!AIs(fChars[p]))
                return false;
        return true;
    };
    const auto digit = [](char16_t c) { return c >= '0' && c <= '9'; };
    const auto hexDigit = [](char16_t c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    };
    const auto bit = [](char16_t c) { return c == '0' || c == '1'; };
    // The length test also keeps the read of the second character inside the run. The unary plus
    // turns each lambda into a function pointer, giving both branches of the conditional one type.
    // In 0b12 the "2" fails the bit test, and the word ends up as an identifier.
    if (end - pos > 2 && fChars[pos] == '0' && (fChars[pos + 1] == 'x' || fChars[pos + 1] == 'b') &&
        all(pos + 2, fChars[pos + 1] == 'x' ? +hexDigit : +bit)) {
        MoveTo(end);
        // Binary numbers such as 0b101 get the hex kind as well.
        EndToken(AToken, mykHexNumber);
        return;
    }
    int digits = pos;
    while (digits < end && digit(fChars[digits]))
        ++digits;
    bool number = digits == end;
    // When the run isn't all digits, the digits index lies before its end, so this read is in
    // range.
    if (!number && (fChars[digits] == 'e' || fChars[digits] == 'E')) {
        // An exponent needs a digit, after a sign or not.
        int q = digits + 1;
        // A sign is no name character and lies outside the run, so the bound here is the text and
        // not the run. For 1e+5 the run is "1e"; the check steps over "+", finds 5 and accepts a
        // number. For a lone 12e it finds no digit.
        if (q < fCharCount && (fChars[q] == '+' || fChars[q] == '-'))
            ++q;
        number = q < fCharCount && digit(fChars[q]);
    }
    if (number) {
        // The position hasn't moved yet, so the shared reader starts at the first digit and takes
        // the fraction or exponent itself. The class name is needed, as a plain call would come
        // back to this method.
        TvxAnsiScanner::ReadNumber(AToken);
        return;
    }
    MoveTo(end);
    // The kind is set without a keyword lookup; no word in kKeywords starts with a digit.
    EndToken(AToken, mykIdentifier);
}

void MYSQLScanner::ReadString(TvxToken &AToken, int AQuote)
{
    // A doubled quote stands inside; where backslashes escape (the server's
    // default), a backslash takes the next character with it, so 'a\'' and
    // 'a\\' are complete. Under NO_BACKSLASH_ESCAPES a backslash is an
    // ordinary character ('a\' is complete). The end of the text inside
    // gives a partial string.
    ReadNextChar(); // the opening quote
    bool complete = false;
    while (ch != -1) {
        if (ch == AQuote) {
            ReadNextChar();
            // The first quote is already taken, so this looks at the character after it. In 'a''b'
            // the second quote matches and reading goes on; at the end of the text ch is -1, which
            // closes the string as complete.
            if (ch == AQuote) {
                ReadNextChar();
                continue;
            }
            complete = true;
            break;
        }
        // After the backslash, control falls through to the steps below, which take the next
        // character without comparing it with the quote. A line break after a backslash still goes
        // through ReadNewLineToken.
        if (ch == '\\' && fBackslashEscapes) {
            ReadNextChar();
            if (ch == -1)
                break;
        }
        // Strings may span lines. A line break is taken by ReadNewLineToken instead of
        // ReadNextChar, and the token it fills is dropped because the break belongs to the string.
        TvxToken eol;
        if (ReadNewLineToken(eol))
            continue;
        ReadNextChar();
    }
    EndToken(AToken, mykString);
    AToken.SetPartial(!complete);
}

// Takes the prefix, then tries in turn a two-character symbol, a name, a quoted name and the bare
// prefix. Names may start with a digit here, so :1 is one token.
void MYSQLScanner::ReadParameterToken(TvxToken &AToken)
{
    const int prefix = ch;
    const int kind = prefix == '@'   ? mykAtParameter
                     : prefix == '?' ? mykQuestionParameter
                     : prefix == ':' ? mykColonParameter
                                     : mykAmpersandParameter;
    ReadNextChar();
    // The two-character symbols that start with a prefix.
    if ((prefix == '?' || prefix == ':') && ch == '=') {
        ReadNextChar();
        EndToken(AToken, prefix == '?' ? mykQuestionEqual : mykAssign);
        return;
    }
    if (prefix == '&' && ch == '&') {
        ReadNextChar();
        EndToken(AToken, mykAndAnd);
        return;
    }
    // Blanks matter for "&": &b is one ampersand parameter, while in & b the sign stands alone as
    // mykAmpersand.
    if (ch != -1 && IsNameChar(ch)) {
        while (ch != -1 && IsNameChar(ch))
            ReadNextChar();
        EndToken(AToken, kind);
        return;
    }
    // Outside ANSI mode a double quote starts a string, so it doesn't continue the parameter: @"x"
    // gives a bare @ and then a string. In ANSI mode it is one parameter token.
    if (ch == '`' || (fAnsiQuotes && ch == '"')) {
        AToken.SetKind(kind);
        ReadQuoted(AToken, ch);
        return;
    }
    // A bare "@", "?" or ":" keeps its parameter kind. "@" is no name character, so @@x is read as
    // a bare @ followed by @x.
    EndToken(AToken, prefix == '&' ? mykAmpersand : kind);
}

// Takes the longest operator it can: next moves on only when the character matches, so a failed
// try consumes nothing. For "<=>" it takes "=" and then ">", giving mykNullSafeEqual; for "<= 5"
// the second try fails and mykLessEqual remains.
void MYSQLScanner::ReadOperator(TvxToken &AToken)
{
    const int first = ch;
    ReadNextChar();
    auto next = [&](int AChar) {
        if (ch != AChar)
            return false;
        ReadNextChar();
        return true;
    };
    int kind = mykUnknown;
    bool partial = false;
    switch (first) {
    case '-':
        kind = next('>') ? (next('>') ? mykDoubleArrow : mykArrow) : mykMinus;
        break;
    case '<':
        if (next('='))
            kind = next('>') ? mykNullSafeEqual : mykLessEqual;
        else if (next('>'))
            kind = mykNotEqual;
        else if (next('<'))
            kind = mykShiftLeft;
        else
            kind = mykLess;
        break;
    case '>':
        kind = next('=') ? mykGreaterEqual : next('>') ? mykShiftRight : mykGreater;
        break;
    case '!':
        if (next('='))
            kind = mykBangEqual;
        else if (next('>'))
            kind = mykNotGreater;
        else if (next('<'))
            kind = mykNotLess;
        else {
            // A lone "!" is reported as an unfinished "!=", marked partial.
            kind = mykBangEqual;
            partial = true;
        }
        break;
    // MySQL reads "||" as a logical OR unless PIPES_AS_CONCAT is set. The scanner gives mykConcat
    // in both cases, so the kind alone doesn't tell which meaning applies.
    case '|': kind = next('|') ? mykConcat : mykBar; break;
    case '=': kind = mykEqual; break;
    case '^': kind = mykCaret; break;
    // This stands for "~", the one remaining character InitStartTable sends here. A new operator
    // character needs its own case, or it would come out as mykTilde.
    default: kind = mykTilde; break;
    }
    EndToken(AToken, kind);
    AToken.SetPartial(partial);
}

void MYSQLScanner::ReadHashComment(TvxToken &AToken)
{
    // The comment stops before the line break, which stays in the text as the next token, or at
    // the end of the text.
    int p = pos + 1;
    while (p < fCharCount && fChars[p] != '\r' && fChars[p] != '\n')
        ++p;
    MoveTo(p);
    EndToken(AToken, mykHashComment);
    // The hash kind isn't among those given to the shared scanner in ScannerKinds, so the token is
    // marked as a comment here.
    AToken.SetIsComment(true);
}

void MYSQLScanner::ReadDialectToken(TvxToken &AToken, int AState)
{
    switch (AState) {
    case sBackquote:
        // The kind is set before ReadQuoted because that call receives only the token and the
        // quote character. The ANSI branch below and ReadParameterToken keep the same order.
        AToken.SetKind(mykBackquotedIdentifier);
        ReadQuoted(AToken, '`');
        return;
    case sSingleQuote: ReadString(AToken, '\''); return;
    case sDoubleQuote:
        // The same text "x" becomes an identifier or a string here depending on the flag, matching
        // the kind the constructor put in the plain tables.
        if (fAnsiQuotes) {
            AToken.SetKind(mykDoubleQuotedIdentifier);
            ReadQuoted(AToken, '"');
        } else {
            ReadString(AToken, '"');
        }
        return;
    case sParameter: ReadParameterToken(AToken); return;
    case sOperator: ReadOperator(AToken); return;
    case sHash: ReadHashComment(AToken); return;
    default: ReadIdentifier(AToken); return;
    }
}
