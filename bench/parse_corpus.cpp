// parse_corpus --dialect NAME [--server-version V] [--print | --speed [--threads N]] [--model] [--choices] FILE...
//
// Splits each file into statements (at the semicolons the dialect's own
// scanner reads as tokens, so never inside its strings, quoted names and
// comments, whatever their quoting: q'[...]', $$...$$, 'a\'b'; lines
// starting with "#" are left out; a dialect without a scanner is split at
// semicolons outside '', "" and `` quotes and comments), parses each with
// the named dialect, prints one line per failure (file, statement number, the
// statement's first line in the file, the error message with its line and
// position inside the statement) and a summary: statements, parsed, failed,
// round-trip stable (parse, print, parse the print, print again: both prints
// equal and both trees of the same shape, vxTreeShape, where brackets the
// printer added around a sub-expression and the spelling of a function's
// name count as the same), and MB/s of parsing and of printing.
//
// With --model, each statement that parsed is also loaded into the query
// model of a builder core and printed back from the model; the summary adds
// "model loaded: N, same tree: M" (statements the model loads, and those whose
// print from the model parses to a tree of the same shape), and each failure
// is listed with its reason. Of the prints that read back as another tree,
// the summary's "form only: K" counts those that differ from the statement
// only by the letter case of names, brackets (around an expression, or
// the quoting of a name) or a qualification added to a name; the others,
// listed as "the model prints another tree", may change the meaning. Each
// of the K is listed as "the model prints another form of the tree".
//
// With --server-version V, the dialect reads as its version V: for a dialect
// whose version is a text (MySQL) V is that text ("8.0.12"); otherwise V is
// the version number the dialect's grammar compares (Firebird 30 for 3.0,
// Oracle 12, MS SQL 14 for 2017, Informix 11, MS Access 4), or a version
// whose digits or major number give it ("3.0", "3", "2.5", "12c"). The
// default is the provider's own. For a dialect with versions the summary
// line ends with ", server version: N" (the grammar's number).
//
// With --print, after the summary, each statement that parsed as the fast
// (one-line) builder prints it, one per line, in the order of the files.
//
// With --speed, only parsing is timed: after a first pass (which decides
// each statement's outcome) and a warm-up of 0.2 s, the statements of all
// files are parsed one by one, each on its own, in passes for at least one
// second, and one line is printed in the format of the speed anchor
// (pgq_bench): bytes of one pass, statements that parse and fail, timed
// passes, seconds (the sum of the per-parse times), MB/s over all statements
// and over the parsing ones (MB = 10^6 bytes). Statements are trimmed of
// surrounding blanks as the anchor trims them, and held in UTF-8 as it
// holds them (each is made a string before its parse is timed). The
// environment variables ANCHOR_SECONDS and ANCHOR_WARMUP change the timed
// and warm-up seconds.
// With --threads N (N > 1), the timed passes run on N threads at once for the
// timed seconds, each with a syntax provider and parser of its own and every
// N-th statement, and each thread times what one thread times: the sum of its
// own per-parse times (each statement made a string before its parse is
// timed). The line's seconds are the threads' mean of those sums and MB/s is
// the sum of the threads' own MB/s (each thread's bytes over its own sum).
//
// With --choices, one more line after the summary tells how the grammar's
// choice points went in all parses: predicted (one way, one viable
// alternative), ambiguous (one way, several viable alternatives: the full
// calculation ran) and several ways (the full calculation ran).
//
// NAME is a registered syntax provider's class name (TvxUniversalSyntaxProvider)
// or that name without its "Tvx" prefix and "SyntaxProvider" suffix, in any
// letter case (universal).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMetaProperty>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/vxASTExpressions.h"
#include "core/vxASTReferences.h"
#include "core/vxASTStatements.h"
#include "core/vxASTTokens.h"
#include "core/vxGrammarParser.h"
#include "core/vxParser.h"
#include "core/vxQualifiedName.h"
#include "core/vxProviderRegistries.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "dialects/vxStartup.h"
#include "dialects/universal/vxUniversalSynProvider.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxSubQuery.h"
#include "platform/Exception.h"

using namespace vxplatform;

namespace {

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define VXQB_PARSE_CORPUS_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VXQB_PARSE_CORPUS_SANITIZED 1
#endif
#ifdef VXQB_PARSE_CORPUS_SANITIZED
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

struct TStatement
{
    QString Text;
    int Number = 0; // within its file, from 1
    int Line = 0;   // of its first character in the file, from 1
};

// True when the text holds something besides whitespace and comments.
bool HasContent(const QString &AText)
{
    for (int i = 0; i < AText.size(); ++i) {
        const QChar c = AText[i];
        if (c.isSpace())
            continue;
        if (c == u'-' && i + 1 < AText.size() && AText[i + 1] == u'-') {
            while (i < AText.size() && AText[i] != u'\n')
                ++i;
            continue;
        }
        if (c == u'/' && i + 1 < AText.size() && AText[i + 1] == u'*') {
            const int end = AText.indexOf(QStringLiteral("*/"), i + 2);
            if (end < 0)
                return false;
            i = end + 1;
            continue;
        }
        return true;
    }
    return false;
}

// A character's code (a UTF-8 text's bytes from 128 on are all >= 128).
inline uint32_t Code(char AChar) { return static_cast<unsigned char>(AChar); }
inline uint32_t Code(QChar AChar) { return AChar.unicode(); }

// Lines starting with "#" are directives, not SQL: they are emptied in
// place (the line count stays). AText is a QString or a UTF-8 QByteArray.
template <typename TText>
void DropDirectives(TText &AText)
{
    auto *const data = AText.data();
    const qsizetype size = AText.size();
    qsizetype to = 0;
    for (qsizetype from = 0; from < size;) {
        qsizetype end = from;
        if constexpr (sizeof(*data) == 1) {
            const void *nl = std::memchr(data + from, '\n', static_cast<size_t>(size - from));
            end = nl ? static_cast<const char *>(nl) - data : size;
        } else {
            while (end < size && data[end] != u'\n')
                ++end;
        }
        if (data[from] != u'#' || from == end) {
            if (to != from)
                std::copy(data + from, data + end, data + to);
            to += end - from;
        }
        if (end < size)
            data[to++] = u'\n';
        from = end + 1;
    }
    AText.truncate(to);
    AText.squeeze();
}

// Calls AEach(from, to, line) for each part of the text between statement
// ends (";" outside quotes and comments), in order: its range and the line
// it begins on. AText is a QString or a UTF-8 QByteArray (the characters
// looked for are all ASCII, so both give the same parts).
template <typename TText, typename TEach>
void ForEachPart(const TText &AText, TEach AEach)
{
    const auto *const text = AText.constData();
    const qsizetype size = AText.size();
    auto newLines = [&](qsizetype AFrom, qsizetype ATo) {
        return static_cast<int>(std::count(text + AFrom, text + ATo, u'\n'));
    };
    auto find = [&](auto AChar, qsizetype AFrom) -> qsizetype {
        const auto *const at = std::find(text + AFrom, text + size, AChar);
        return at == text + size ? -1 : at - text;
    };
    qsizetype start = 0;
    int line = 1;
    int startLine = 1;
    // The characters that matter below (all ASCII): the others are stepped
    // over in a tight loop.
    static constexpr auto kSpecial = [] {
        std::array<bool, 128> special{};
        for (const char c : {'\n', '\'', '"', '`', '-', '/', ';'})
            special[static_cast<unsigned char>(c)] = true;
        return special;
    }();
    for (qsizetype i = 0; i < size; ++i) {
        while (i < size && (Code(text[i]) >= 128u || !kSpecial[Code(text[i])]))
            ++i;
        if (i == size)
            break;
        const auto c = text[i];
        if (c == u'\n') {
            ++line;
        } else if (c == u'\'' || c == u'"' || c == u'`') {
            // A quoted run; a doubled quote inside simply re-enters it.
            const qsizetype end = find(c, i + 1);
            const qsizetype stop = end < 0 ? size - 1 : end;
            line += newLines(i, stop + 1);
            i = stop;
        } else if (c == u'-' && i + 1 < size && text[i + 1] == u'-') {
            while (i + 1 < size && text[i + 1] != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < size && text[i + 1] == u'*') {
            qsizetype end = -1;
            for (qsizetype j = find(u'*', i + 2); j >= 0 && j + 1 < size; j = find(u'*', j + 1))
                if (text[j + 1] == u'/') {
                    end = j;
                    break;
                }
            const qsizetype stop = end < 0 ? size - 1 : end + 1;
            line += newLines(i, stop + 1);
            i = stop;
        } else if (c == u';') {
            AEach(start, i, startLine);
            start = i + 1;
            startLine = line;
        }
    }
    AEach(start, size, startLine);
}

// ForEachPart with the dialect's scanner: the parts end at its ";" tokens.
// Without a scanner (or one without a ";" token) the parts are ForEachPart's.
template <typename TEach>
void ForEachStatementPart(TvxBaseSyntaxProvider *AProvider, const QString &AText, TEach AEach)
{
    std::unique_ptr<TvxBaseScanner> scanner;
    int semicolon = -1;
    try {
        scanner = AProvider ? AProvider->CreateScanner() : nullptr;
    } catch (const Exception &) {
        scanner.reset();
    }
    if (scanner && scanner->GetTokenTable())
        semicolon = scanner->GetTokenTable()->SymbolKind(QStringLiteral(";"));
    if (semicolon < 0) {
        ForEachPart(AText, AEach);
        return;
    }
    scanner->Init(AText);
    const QChar *const text = AText.constData();
    qsizetype start = 0, counted = 0;
    int line = 1, startLine = 1;
    for (;;) {
        const TvxToken token = scanner->ReadNextToken();
        if (token.kind() == vxTokenEof)
            break;
        if (token.kind() != semicolon)
            continue;
        const qsizetype at = token.offset();
        line += static_cast<int>(std::count(text + counted, text + at, u'\n'));
        counted = at;
        AEach(start, at, startLine);
        start = at + 1;
        startLine = line;
    }
    AEach(start, AText.size(), startLine);
}

std::vector<TStatement> SplitStatements(QString AFileText, TvxBaseSyntaxProvider *AProvider)
{
    DropDirectives(AFileText);
    std::vector<TStatement> result;
    int number = 0;
    ForEachStatementPart(AProvider, AFileText, [&](qsizetype AFrom, qsizetype ATo, int ALine) {
        QString statement = AFileText.mid(AFrom, ATo - AFrom);
        if (!HasContent(statement))
            return;
        // Report the line of the statement's first significant character.
        int lead = 0;
        int firstLine = ALine;
        while (lead < statement.size() && statement[lead].isSpace()) {
            if (statement[lead] == u'\n')
                ++firstLine;
            ++lead;
        }
        result.push_back(TStatement{std::move(statement), ++number, firstLine});
    });
    return result;
}

TvxSyntaxProviderClass FindDialect(const QString &AName)
{
    TvxSyntaxProvidersList *registry = SyntaxProviders();
    if (TvxSyntaxProviderClass cls = registry->FindClassByClassName(AName))
        return cls;
    for (int i = 0; i < registry->Count(); ++i) {
        QString shortName = QString::fromLatin1(registry->Items(i)->className());
        if (shortName.startsWith(QStringLiteral("Tvx")))
            shortName = shortName.mid(3);
        if (shortName.endsWith(QStringLiteral("SyntaxProvider")))
            shortName.chop(14);
        if (shortName.compare(AName, Qt::CaseInsensitive) == 0)
            return registry->Items(i);
    }
    // Else the server name the dialect shows, without spaces ("postgresql").
    for (int i = 0; i < registry->Count(); ++i) {
        std::unique_ptr<QObject> instance(registry->Items(i)->newInstance());
        auto *provider = qobject_cast<TvxBaseSyntaxProvider *>(instance.get());
        if (provider && provider->ServerName().remove(u' ').compare(AName, Qt::CaseInsensitive) == 0)
            return registry->Items(i);
    }
    return nullptr;
}

// --server-version: the provider's ServerVersion property (invalid when the
// dialect has no versions) and the version number its grammar compares.
QMetaProperty VersionProperty(TvxBaseSyntaxProvider *AProvider)
{
    const QMetaObject *meta = AProvider->metaObject();
    const int index = meta->indexOfProperty("ServerVersion");
    return index >= 0 ? meta->property(index) : QMetaProperty();
}

int GrammarVersion(TvxBaseSyntaxProvider *AProvider)
{
    TvxBaseSQLContext context;
    context.SetSyntaxProvider(AProvider);
    int version = 0;
    try {
        std::unique_ptr<TvxBaseScanner> scanner = AProvider->CreateScanner();
        std::unique_ptr<TvxBaseParser> parser = AProvider->CreateParser(scanner.get(), &context);
        version = parser->ServerVersion;
    } catch (const Exception &) {
    }
    context.SetSyntaxProvider(nullptr);
    return version;
}

// Makes the provider read as version AVersion (see the head of the file);
// false, with the reason in AError, when it cannot.
bool SetServerVersion(TvxBaseSyntaxProvider *AProvider, const QString &AVersion, QString &AError)
{
    const QMetaProperty property = VersionProperty(AProvider);
    if (!property.isValid()) {
        AError = QStringLiteral("the dialect has no server versions");
        return false;
    }
    if (property.metaType().id() == QMetaType::QString) {
        property.write(AProvider, AVersion);
        return true;
    }
    // The version numbers of the ordinals the property takes, in order.
    std::vector<std::pair<int, int>> known; // ordinal, grammar number
    for (int ordinal = 0; ordinal < 32; ++ordinal) {
        property.write(AProvider, ordinal);
        if (property.read(AProvider).toInt() != ordinal)
            break;
        known.emplace_back(ordinal, GrammarVersion(AProvider));
    }
    QString text = AVersion.trimmed();
    while (!text.isEmpty() && text.back().isLetter())
        text.chop(1); // 12c, 11g
    const QStringList parts = text.split(u'.');
    bool whole = false;
    const int number = text.toInt(&whole);
    std::vector<int> wanted;
    if (whole) {
        wanted.push_back(number);
        wanted.push_back(number * 10); // 3 as 30
    } else if (parts.size() >= 2) {
        bool majorOk = false, minorOk = false;
        const int major = parts[0].toInt(&majorOk);
        const int minor = parts[1].toInt(&minorOk);
        if (majorOk && minorOk && minor < 10)
            wanted.push_back(major * 10 + minor); // 2.5 as 25
        if (majorOk)
            wanted.push_back(major); // 12.1 as 12
    }
    for (const int w : wanted)
        for (const auto &[ordinal, grammar] : known)
            if (grammar == w) {
                property.write(AProvider, ordinal);
                return true;
            }
    QStringList numbers;
    for (const auto &[ordinal, grammar] : known)
        if (!numbers.contains(QString::number(grammar)))
            numbers << QString::number(grammar);
    AError = QStringLiteral("no server version \"%1\"; the dialect's are %2").arg(AVersion, numbers.join(u' '));
    return false;
}

QString gServerVersion; // --server-version, empty for the provider's own

// A provider of the class, at the version asked for.
std::unique_ptr<TvxBaseSyntaxProvider> MakeProvider(TvxSyntaxProviderClass AClass)
{
    std::unique_ptr<TvxBaseSyntaxProvider> provider(CreateSyntaxProvider(AClass));
    QString error;
    if (!gServerVersion.isEmpty() && !SetServerVersion(provider.get(), gServerVersion, error))
        throw Exception(error);
    return provider;
}

QString OneLine(QString AText)
{
    AText.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    AText.replace(u'\n', u' ');
    return AText.trimmed();
}

double MBPerSecond(qint64 ABytes, qint64 ANanoseconds)
{
    return ANanoseconds > 0 ? (double(ABytes) / 1e6) / (double(ANanoseconds) / 1e9) : 0.0;
}

int Usage()
{
    std::fprintf(stderr, "usage: parse_corpus --dialect NAME [--server-version V] [--print | --speed [--threads N]] "
                         "[--model] [--choices] FILE...\n"
                         "  --speed times parsing only: the sum of the per-parse times, each statement made a\n"
                         "  string before its clock starts; with --threads N each thread times its own parses\n"
                         "  so, and MB/s is the sum of the threads' own MB/s\n");
    return 2;
}

// The shape of a tree as vxTreeShape writes it, but blind to what printing
// may change without changing the meaning: brackets around a sub-expression
// (the printer adds them where precedence would otherwise be unclear to a
// reader) and the letter case of a called function's name (the printer writes
// built-in names in their own spelling).
void AppendMeaning(TastNodeBase *ANode, QString &AOut, bool AFunctionName = false)
{
    if (auto *brackets = dynamic_cast<TSQLExpressionBrackets *>(ANode)) {
        TastNodesList inner;
        brackets->GetMyChildren(inner);
        if (inner.size() == 1) {
            AppendMeaning(inner[0], AOut);
            return;
        }
    }
    AOut += ANode->ClassName();
    if (auto *token = dynamic_cast<TastToken *>(ANode)) {
        AOut += QLatin1Char('[');
        AOut += dynamic_cast<TastTokenKeyword *>(ANode) || AFunctionName ? token->Token().toLower() : token->Token();
        AOut += QLatin1Char(']');
    } else if (auto *op = dynamic_cast<TSQLOperator *>(ANode)) {
        AOut += QLatin1Char('[') + op->OperatorName + QLatin1Char(']');
    }
    TastNodesList children;
    ANode->GetMyChildren(children);
    if (children.isEmpty())
        return;
    const bool call =
        dynamic_cast<TSQLExpressionFunction *>(ANode) != nullptr || dynamic_cast<TSQLExpressionAggregate *>(ANode);
    AOut += QLatin1Char('(');
    for (int i = 0; i < children.size(); ++i) {
        if (i > 0)
            AOut += QLatin1Char(' ');
        AppendMeaning(children[i], AOut,
                      AFunctionName || (call && dynamic_cast<TSQLQualifiedName *>(children[i]) != nullptr));
    }
    AOut += QLatin1Char(')');
}

QString TreeMeaning(TastNodeBase *ANode)
{
    QString out;
    if (ANode)
        AppendMeaning(ANode, out);
    return out;
}

// TreeMeaning blind also to the form of names: their letter case, their
// quoting (a quoted name or MS SQL's [name] is the name) and the
// qualification of a column or table (only its last part counts).
void AppendForm(TastNodeBase *ANode, QString &AOut)
{
    if (auto *brackets = dynamic_cast<TSQLExpressionBrackets *>(ANode)) {
        TastNodesList inner;
        brackets->GetMyChildren(inner);
        if (inner.size() == 1) {
            AppendForm(inner[0], AOut);
            return;
        }
    }
    if (auto *token = dynamic_cast<TastToken *>(ANode)) {
        AOut += QStringLiteral("token[") + token->Token().toLower() + QLatin1Char(']');
        return;
    }
    TastNodesList children;
    ANode->GetMyChildren(children);
    if (dynamic_cast<TSQLObjectColumn *>(ANode) || dynamic_cast<TSQLDatabaseObject *>(ANode)) {
        AOut += QStringLiteral("name");
        while (children.size() > 1)
            children.removeFirst();
    } else {
        AOut += ANode->ClassName();
        if (auto *op = dynamic_cast<TSQLOperator *>(ANode))
            AOut += QLatin1Char('[') + op->OperatorName.toLower() + QLatin1Char(']');
    }
    if (children.isEmpty())
        return;
    AOut += QLatin1Char('(');
    for (int i = 0; i < children.size(); ++i) {
        if (i > 0)
            AOut += QLatin1Char(' ');
        AppendForm(children[i], AOut);
    }
    AOut += QLatin1Char(')');
}

QString TreeForm(TastNodeBase *ANode)
{
    QString out;
    if (ANode)
        AppendForm(ANode, out);
    return out;
}

double EnvSeconds(const char *AName, double ADefault)
{
    bool ok = false;
    const double value = qEnvironmentVariable(AName).toDouble(&ok);
    return ok && value >= 0 ? value : ADefault;
}

// One parse of a statement, tree dropped; answers whether it parsed.
bool ParseOnce(TvxBaseSQLContext &AContext, const QString &AText)
{
    try {
        std::unique_ptr<TSQLSelectStatement> tree(AContext.ParseSelect(AText));
        return true;
    } catch (const Exception &) {
        return false;
    }
}

// --speed: parse time only, printed in the speed anchor's format.
int RunSpeed(TvxSyntaxProviderClass AClass, TvxBaseSyntaxProvider *AProvider, TvxBaseSQLContext &AContext,
             const QStringList &AFiles, int AThreads)
{
    // Kept in UTF-8 as the anchor keeps them: each is a range of its
    // file's text (held once), made a string before its parse is timed.
    std::vector<QByteArray> texts;
    struct TTimed
    {
        int File = 0;
        qsizetype At = 0;
        qint64 Bytes = 0;
        bool Ok = false;
    };
    auto Text = [&](const TTimed &AStatement) {
        return QString::fromUtf8(texts[static_cast<size_t>(AStatement.File)].constData() + AStatement.At,
                                 AStatement.Bytes);
    };
    std::vector<TTimed> statements;
    for (const QString &fileName : AFiles) {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "parse_corpus: cannot read %s\n", qPrintable(fileName));
            return 2;
        }
        QString fileText = QString::fromUtf8(file.readAll());
        DropDirectives(fileText);
        // The file's statements without the blanks around them (as
        // QString::trimmed finds them), one after another in UTF-8.
        texts.emplace_back();
        QByteArray &text = texts.back();
        const int index = static_cast<int>(texts.size()) - 1;
        ForEachStatementPart(AProvider, fileText, [&](qsizetype AFrom, qsizetype ATo, int) {
            const QStringView part = QStringView(fileText).mid(AFrom, ATo - AFrom);
            if (!HasContent(part.toString()))
                return;
            const QByteArray bytes = part.trimmed().toUtf8();
            statements.push_back(TTimed{index, text.size(), bytes.size(), false});
            text += bytes;
        });
    }
    if (statements.empty()) {
        std::fprintf(stderr, "parse_corpus: no statements\n");
        return 2;
    }
    qint64 bytes = 0, okBytes = 0;
    int ok = 0;
    for (TTimed &st : statements) {
        st.Ok = ParseOnce(AContext, Text(st));
        bytes += st.Bytes;
        if (st.Ok) {
            ++ok;
            okBytes += st.Bytes;
        }
    }
    const double seconds = EnvSeconds("ANCHOR_SECONDS", 1.0);
    const double warmup = EnvSeconds("ANCHOR_WARMUP", 0.2);
    if (AThreads > 1) {
        // Each thread warms its own parser on its share, then all parse at
        // once for the timed seconds, each summing its own per-parse times.
        std::mutex lock;
        std::condition_variable changed;
        int ready = 0;
        bool go = false;
        std::atomic<bool> stop{false};
        std::vector<qint64> parsedBytes(AThreads, 0);
        std::vector<qint64> parseNs(AThreads, 0);
        std::vector<std::thread> workers;
        for (int t = 0; t < AThreads; ++t)
            workers.emplace_back([&, t] {
                std::unique_ptr<TvxBaseSyntaxProvider> provider = MakeProvider(AClass);
                TvxBaseSQLContext context;
                context.SetSyntaxProvider(provider.get());
                QElapsedTimer warm;
                warm.start();
                do {
                    for (size_t i = t; i < statements.size(); i += AThreads)
                        ParseOnce(context, Text(statements[i]));
                } while (warm.nsecsElapsed() < qint64(warmup * 1e9));
                {
                    std::unique_lock<std::mutex> guard(lock);
                    ++ready;
                    changed.notify_all();
                    changed.wait(guard, [&] { return go; });
                }
                // Timed as the one-thread passes are: each parse on its
                // own, its text made before the clock starts.
                qint64 done = 0, ns = 0;
                QElapsedTimer timer;
                while (!stop.load(std::memory_order_relaxed)) {
                    for (size_t i = t; i < statements.size(); i += AThreads) {
                        const QString text = Text(statements[i]);
                        timer.start();
                        ParseOnce(context, text);
                        ns += timer.nsecsElapsed();
                        done += statements[i].Bytes;
                    }
                }
                parsedBytes[t] = done;
                parseNs[t] = ns;
                context.SetSyntaxProvider(nullptr);
            });
        QElapsedTimer wall;
        {
            std::unique_lock<std::mutex> guard(lock);
            changed.wait(guard, [&] { return ready == AThreads; });
            wall.start();
            go = true;
        }
        changed.notify_all();
        while (wall.nsecsElapsed() < qint64(seconds * 1e9))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        stop = true;
        for (std::thread &worker : workers)
            worker.join();
        qint64 all = 0, allNs = 0;
        double mbps = 0;
        for (int t = 0; t < AThreads; ++t) {
            all += parsedBytes[t];
            allNs += parseNs[t];
            mbps += MBPerSecond(parsedBytes[t], parseNs[t]);
        }
        const double passes = bytes > 0 ? double(all) / double(bytes) : 0.0;
        std::printf("bytes=%lld ok=%d failed=%d passes=%.1f seconds=%.3f mbps=%.2f threads=%d\n",
                    static_cast<long long>(bytes), ok, static_cast<int>(statements.size()) - ok, passes,
                    double(allNs) / 1e9 / AThreads, mbps, AThreads);
        return 0;
    }
    QElapsedTimer clock;
    clock.start();
    while (clock.nsecsElapsed() < qint64(warmup * 1e9))
        for (const TTimed &st : statements)
            ParseOnce(AContext, Text(st));

    QElapsedTimer timer;
    qint64 okNs = 0, failNs = 0, passes = 0;
    clock.start();
    do {
        for (const TTimed &st : statements) {
            const QString text = Text(st);
            timer.start();
            ParseOnce(AContext, text);
            (st.Ok ? okNs : failNs) += timer.nsecsElapsed();
        }
        ++passes;
    } while (clock.nsecsElapsed() < qint64(seconds * 1e9));

    const qint64 totalNs = okNs + failNs;
    std::printf("bytes=%lld ok=%d failed=%d passes=%lld seconds=%.3f mbps=%.2f ok_mbps=%.2f\n",
                static_cast<long long>(bytes), ok, static_cast<int>(statements.size()) - ok,
                static_cast<long long>(passes), double(totalNs) / 1e9, MBPerSecond(bytes * passes, totalNs),
                MBPerSecond(okBytes * passes, okNs));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString dialect;
    QStringList files;
    bool print = false;
    bool model = false;
    bool speed = false;
    bool choices = false;
    int threads = 1;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QStringLiteral("--print"))
            print = true;
        else if (args[i] == QStringLiteral("--model"))
            model = true;
        else if (args[i] == QStringLiteral("--speed"))
            speed = true;
        else if (args[i] == QStringLiteral("--choices"))
            choices = true;
        else if (args[i] == QStringLiteral("--threads") && i + 1 < args.size()) {
            bool ok = false;
            threads = args[++i].toInt(&ok);
            if (!ok || threads < 1)
                return Usage();
        }
        else if (args[i] == QStringLiteral("--server-version") && i + 1 < args.size()) {
            gServerVersion = args[++i];
            if (gServerVersion.isEmpty())
                return Usage();
        }
        else if (args[i].startsWith(QStringLiteral("--server-version=")) && args[i].size() > 17)
            gServerVersion = args[i].mid(17);
        else if (args[i] == QStringLiteral("--dialect") && i + 1 < args.size())
            dialect = args[++i];
        else if (args[i].startsWith(QStringLiteral("--dialect=")))
            dialect = args[i].mid(10);
        else
            files << args[i];
    }
    if (dialect.isEmpty() || files.isEmpty() || (print && speed) || (threads > 1 && !speed))
        return Usage();

    StartupSyntaxCore();
    TvxSyntaxProviderClass cls = FindDialect(dialect);
    if (!cls) {
        std::fprintf(stderr, "parse_corpus: unknown dialect \"%s\"; registered:", qPrintable(dialect));
        for (int i = 0; i < SyntaxProviders()->Count(); ++i)
            std::fprintf(stderr, " %s", SyntaxProviders()->Items(i)->className());
        std::fprintf(stderr, "\n");
        ShutdownSyntaxCore();
        return 2;
    }

    if (!gServerVersion.isEmpty()) {
        std::unique_ptr<TvxBaseSyntaxProvider> probe(CreateSyntaxProvider(cls));
        QString error;
        if (!SetServerVersion(probe.get(), gServerVersion, error)) {
            std::fprintf(stderr, "parse_corpus: %s\n", qPrintable(error));
            probe.reset();
            ShutdownSyntaxCore();
            return 2;
        }
    }

    if (speed) {
        int code;
        {
            std::unique_ptr<TvxBaseSyntaxProvider> provider = MakeProvider(cls);
            TvxBaseSQLContext context;
            context.SetSyntaxProvider(provider.get());
            code = RunSpeed(cls, provider.get(), context, files, threads);
            context.SetSyntaxProvider(nullptr);
        }
        ShutdownSyntaxCore();
        // What stays loaded (grammars, scanner tables, the way-point pools)
        // is the process's to the end: a speed run leaves without freeing
        // it, as a whole process parsing one statement is what is timed.
        // Builds with sanitizers free everything, so their leak check sees it.
        if (!kSanitized) {
            std::fflush(stdout);
            std::fflush(stderr);
            std::_Exit(code);
        }
        return code;
    }

    int total = 0, parsed = 0, failed = 0, stable = 0;
    int modelLoaded = 0, modelSameTree = 0, modelFormOnly = 0;
    QString versionUsed; // the grammar's number, for a dialect with versions
    QStringList prints; // with --print
    qint64 parseBytes = 0, parseNs = 0, printBytes = 0, printNs = 0;
    {
        std::unique_ptr<TvxBaseSyntaxProvider> provider = MakeProvider(cls);
        if (VersionProperty(provider.get()).isValid())
            versionUsed = QString::number(GrammarVersion(provider.get()));
        TvxBaseSQLContext context;
        context.SetSyntaxProvider(provider.get());
        TSQLBuilderFast builder;
        QElapsedTimer timer;
        std::unique_ptr<TvxQueryBuilderCore> core;
        if (model) {
            core = std::make_unique<TvxQueryBuilderCore>();
            core->SetSyntaxProvider(provider.get());
        }
        // One parse before timing, so loading the grammar is not counted.
        try {
            std::unique_ptr<TSQLSelectStatement> warm(context.ParseSelect(QStringLiteral("SELECT a FROM t")));
        } catch (const Exception &) {
        }

        for (const QString &fileName : files) {
            QFile file(fileName);
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "parse_corpus: cannot read %s\n", qPrintable(fileName));
                continue;
            }
            const std::vector<TStatement> statements =
                SplitStatements(QString::fromUtf8(file.readAll()), provider.get());
            for (const TStatement &st : statements) {
                ++total;
                std::unique_ptr<TSQLSelectStatement> tree;
                timer.start();
                try {
                    tree.reset(context.ParseSelect(st.Text));
                } catch (const Exception &e) {
                    parseNs += timer.nsecsElapsed();
                    parseBytes += st.Text.toUtf8().size();
                    ++failed;
                    std::printf("%s: statement %d (line %d): %s\n", qPrintable(fileName), st.Number, st.Line,
                                qPrintable(OneLine(e.Message())));
                    continue;
                }
                parseNs += timer.nsecsElapsed();
                parseBytes += st.Text.toUtf8().size();
                ++parsed;

                timer.start();
                const QString once = tree->SimpleSQL(&builder);
                printNs += timer.nsecsElapsed();
                printBytes += once.toUtf8().size();
                const QString shape = vxTreeShape(tree.get());
                const QString meaning = TreeMeaning(tree.get());
                const QString form = core ? TreeForm(tree.get()) : QString();
                tree.reset();
                if (print)
                    prints.append(once);

                if (core) {
                    // Load the statement into the model, print it from there
                    // and read that print back.
                    try {
                        core->SetSqlAst(core->SQLContext()->ParseSelect(st.Text));
                        ++modelLoaded;
                        std::unique_ptr<TastNode> result(core->Query()->ResultAST());
                        const QString fromModel = result ? result->SimpleSQL(&builder) : QString();
                        std::unique_ptr<TSQLSelectStatement> back(context.ParseSelect(fromModel));
                        if (vxTreeShape(back.get()) == shape) {
                            ++modelSameTree;
                        } else if (TreeForm(back.get()) == form) {
                            ++modelFormOnly;
                            std::printf("%s: statement %d (line %d): the model prints another form of the tree:\n  %s\n",
                                        qPrintable(fileName), st.Number, st.Line, qPrintable(fromModel));
                        } else
                            std::printf("%s: statement %d (line %d): the model prints another tree:\n  %s\n",
                                        qPrintable(fileName), st.Number, st.Line, qPrintable(fromModel));
                    } catch (const Exception &e) {
                        std::printf("%s: statement %d (line %d): model: %s\n", qPrintable(fileName), st.Number,
                                    st.Line, qPrintable(OneLine(e.Message())));
                    }
                }

                try {
                    std::unique_ptr<TSQLSelectStatement> again(context.ParseSelect(once));
                    const QString twice = again->SimpleSQL(&builder);
                    const QString againShape = vxTreeShape(again.get());
                    if (twice == once && (againShape == shape || TreeMeaning(again.get()) == meaning))
                        ++stable;
                    else if (twice == once)
                        std::printf("%s: statement %d (line %d): printed text reads back as another tree:\n  %s\n"
                                    "  %s\n  %s\n",
                                    qPrintable(fileName), st.Number, st.Line, qPrintable(once), qPrintable(shape),
                                    qPrintable(againShape));
                    else
                        std::printf("%s: statement %d (line %d): round trip differs:\n  %s\n  %s\n",
                                    qPrintable(fileName), st.Number, st.Line, qPrintable(once), qPrintable(twice));
                } catch (const Exception &e) {
                    std::printf("%s: statement %d (line %d): printed text does not parse: %s\n  %s\n",
                                qPrintable(fileName), st.Number, st.Line, qPrintable(OneLine(e.Message())),
                                qPrintable(once));
                }
            }
        }
        core.reset();
        context.SetSyntaxProvider(nullptr);
    }
    std::printf("statements: %d, parsed: %d, failed: %d, round-trip stable: %d/%d, parse: %.2f MB/s, print: %.2f "
                "MB/s",
                total, parsed, failed, stable, parsed, MBPerSecond(parseBytes, parseNs),
                MBPerSecond(printBytes, printNs));
    if (model)
        std::printf(", model loaded: %d, same tree: %d, form only: %d", modelLoaded, modelSameTree, modelFormOnly);
    if (!versionUsed.isEmpty())
        std::printf(", server version: %s", qPrintable(versionUsed));
    std::printf("\n");
    if (choices) {
        const TvxGrammarParser::TChoiceCounts &c = TvxGrammarParser::ChoiceCounts();
        std::printf("choices: predicted: %lld, ambiguous: %lld, several ways: %lld\n",
                    static_cast<long long>(c.Predicted), static_cast<long long>(c.Ambiguous),
                    static_cast<long long>(c.SeveralWays));
    }
    for (const QString &text : std::as_const(prints))
        std::printf("%s\n", qPrintable(text));
    ShutdownSyntaxCore();
    const bool modelOk = !model || (modelLoaded == parsed && modelSameTree == parsed);
    return failed == 0 && stable == parsed && modelOk ? 0 : 1;
}
