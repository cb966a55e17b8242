#include "core/vxQBTexts.h"

#include "core/vxQBLanguageFile.h"
#include "core/vxQBLocalizer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>

#include <algorithm>
#include <cctype>

QString vxQBText(QStringView ASection, QStringView AKey, QStringView ADefault)
{
    return GlobalLocalizer()->ReadWideString(ASection.toString(), AKey.toString(), ADefault.toString());
}

namespace vxQBMsg {

QString UnexpectedTokenAt()
{
    return VXQB_MSG("vxQBUnexpectedTokenAt", " Unexpected token \"%0:s\" at line %1:d, pos %2:d");
}

QString UnexpectedToken()
{
    return VXQB_MSG("vxQBUnexpectedToken", " Unexpected token \"%s\"");
}

QString NotSelectStatement()
{
    return VXQB_MSG("vxQBNotSelectStatement", "Not a SELECT SQL statement.");
}

QString BadSelectStatement()
{
    return VXQB_MSG("vxQBBadSelectStatement", "Invalid SELECT statement.");
}

QString NulInSQLText()
{
    return VXQB_MSG("vxQBNulInSQLText",
                    "The SQL text holds a NUL character at line %0:d, pos %1:d: no server reads one in a statement.");
}

QString BadFromObjectExpression()
{
    return VXQB_MSG("vxQBBadFromObjectExpression", "Invalid FROM object expression");
}

QString SqlMustBeSimpleSelect()
{
    return VXQB_MSG("vxQBSqlMustBeSimpleSelect", "SQL query must be single SELECT statement");
}

QString NoSyntaxProvider()
{
    return VXQB_MSG("vxQBNoSyntaxProvider", "Syntax provider is not specified");
}

QString NoMetadataProvider()
{
    return VXQB_MSG("vxQBNoMetadataProvider", "Metadata provider is not specified");
}

QString BadObjectName()
{
    return VXQB_MSG("vxQBBadObjectName", "Invalid object name");
}

QString NoConnectionObject()
{
    return VXQB_MSG("vxQBNoConnectionObject", "Connection object is not specified (property %s is not assigned)");
}

QString ErrorExecQuery()
{
    return VXQB_MSG("vxQBErrorExecQuery", "Error executing query:\r%0:s\rSQL:\r%1:s");
}

} // namespace vxQBMsg

// --- scanning the sources --------------------------------------------------------------

namespace {

const QString kMessageSection = QStringLiteral("Zentiq");

bool IsIdentStart(QChar C)
{
    return C.isLetter() || C == u'_';
}

bool IsIdentChar(QChar C)
{
    return C.isLetterOrNumber() || C == u'_';
}

// A small reader of C++ text: enough to find the text macros and decode their literals.
class TSourceReader
{
public:
    TSourceReader(const QString &AText, const QString &AFileName) : fText(AText), fFileName(AFileName) {}

    void Run(QList<TvxQBTextUse> &AUses, QStringList &AErrors)
    {
        bool lineStart = true;
        while (fPos < fText.size()) {
            const QChar c = fText.at(fPos);
            if (c == u'\n') {
                lineStart = true;
                ++fPos;
                continue;
            }
            if (c.isSpace()) {
                ++fPos;
                continue;
            }
            if (SkipComment())
                continue;
            if (lineStart && c == u'#') {
                SkipDirective();
                continue;
            }
            lineStart = false;
            if (c == u'"' || c == u'\'') {
                SkipQuoted(c);
                continue;
            }
            if (IsIdentStart(c)) {
                const qsizetype start = fPos;
                while (fPos < fText.size() && IsIdentChar(fText.at(fPos)))
                    ++fPos;
                const QStringView ident = QStringView(fText).mid(start, fPos - start);
                // A raw or prefixed literal: skip it as a whole.
                if (fPos < fText.size() && fText.at(fPos) == u'"' && IsLiteralPrefix(ident)) {
                    fPos = start;
                    QString ignored;
                    if (!ReadLiteral(ignored))
                        ++fPos;
                    continue;
                }
                if (ident == u"VXQB_MSG" || ident == u"VXQB_TEXT")
                    ReadUse(ident == u"VXQB_MSG", start, AUses, AErrors);
                else if (ident == u"GlobalLocalizer")
                    ReadGlobalLocalizerUse(start, AUses);
                continue;
            }
            ++fPos;
        }
    }

private:
    static bool IsLiteralPrefix(QStringView AIdent)
    {
        static const QStringList kPrefixes = {"u8", "u", "U", "L", "R", "u8R", "uR", "UR", "LR"};
        return kPrefixes.contains(AIdent.toString());
    }

    int LineAt(qsizetype APos) const { return int(QStringView(fText).left(APos).count(u'\n')) + 1; }

    bool SkipComment()
    {
        if (fPos + 1 >= fText.size() || fText.at(fPos) != u'/')
            return false;
        if (fText.at(fPos + 1) == u'/') {
            while (fPos < fText.size() && fText.at(fPos) != u'\n')
                ++fPos;
            return true;
        }
        if (fText.at(fPos + 1) == u'*') {
            const qsizetype end = fText.indexOf(QStringLiteral("*/"), fPos + 2);
            fPos = end < 0 ? fText.size() : end + 2;
            return true;
        }
        return false;
    }

    void SkipBlanks()
    {
        while (fPos < fText.size()) {
            if (fText.at(fPos).isSpace())
                ++fPos;
            else if (!SkipComment())
                return;
        }
    }

    void SkipDirective()
    {
        while (fPos < fText.size() && fText.at(fPos) != u'\n') {
            if (fText.at(fPos) == u'\\' && fPos + 1 < fText.size() && fText.at(fPos + 1) == u'\n')
                fPos += 2;
            else if (!SkipComment())
                ++fPos;
        }
    }

    void SkipQuoted(QChar AQuote)
    {
        ++fPos;
        while (fPos < fText.size() && fText.at(fPos) != AQuote && fText.at(fPos) != u'\n') {
            if (fText.at(fPos) == u'\\')
                ++fPos;
            ++fPos;
        }
        ++fPos;
    }

    // One string literal at fPos (with an optional prefix); decoded into AOut.
    bool ReadLiteral(QString &AOut)
    {
        qsizetype p = fPos;
        while (p < fText.size() && IsIdentChar(fText.at(p)))
            ++p;
        const QStringView prefix = QStringView(fText).mid(fPos, p - fPos);
        if (p >= fText.size() || fText.at(p) != u'"' || !(prefix.isEmpty() || IsLiteralPrefix(prefix)))
            return false;
        if (prefix.endsWith(u'R')) {
            const qsizetype open = fText.indexOf(u'(', p + 1);
            if (open < 0)
                return false;
            const QString delimiter = u')' + fText.mid(p + 1, open - p - 1) + u'"';
            const qsizetype close = fText.indexOf(delimiter, open + 1);
            if (close < 0)
                return false;
            AOut += fText.mid(open + 1, close - open - 1);
            fPos = close + delimiter.size();
            return true;
        }
        p++; // opening quote
        while (p < fText.size() && fText.at(p) != u'"') {
            const QChar c = fText.at(p);
            if (c == u'\n')
                return false;
            if (c != u'\\') {
                AOut += c;
                ++p;
                continue;
            }
            ++p;
            if (p >= fText.size())
                return false;
            const QChar e = fText.at(p++);
            switch (e.unicode()) {
            case u'n': AOut += u'\n'; break;
            case u'r': AOut += u'\r'; break;
            case u't': AOut += u'\t'; break;
            case u'a': AOut += u'\a'; break;
            case u'b': AOut += u'\b'; break;
            case u'f': AOut += u'\f'; break;
            case u'v': AOut += u'\v'; break;
            case u'x':
            case u'u':
            case u'U': {
                const int maxDigits = e == u'x' ? 8 : (e == u'u' ? 4 : 8);
                uint value = 0;
                int digits = 0;
                while (p < fText.size() && digits < maxDigits && isxdigit(fText.at(p).toLatin1())) {
                    value = value * 16 + uint(QString(fText.at(p)).toUInt(nullptr, 16));
                    ++p;
                    ++digits;
                }
                if (digits == 0)
                    return false;
                AOut += QString::fromUcs4(reinterpret_cast<const char32_t *>(&value), 1);
                break;
            }
            default:
                if (e >= u'0' && e <= u'7') {
                    uint value = e.unicode() - u'0';
                    for (int i = 0; i < 2 && p < fText.size() && fText.at(p) >= u'0' && fText.at(p) <= u'7'; ++i)
                        value = value * 8 + (fText.at(p++).unicode() - u'0');
                    AOut += QChar(char16_t(value));
                } else {
                    AOut += e; // \" \' \\ \?
                }
                break;
            }
        }
        if (p >= fText.size())
            return false;
        fPos = p + 1;
        return true;
    }

    // One macro argument: adjacent string literals.
    bool ReadLiteralArgument(QString &AOut)
    {
        SkipBlanks();
        bool any = false;
        while (fPos < fText.size()) {
            const qsizetype before = fPos;
            if (!ReadLiteral(AOut)) {
                fPos = before;
                break;
            }
            any = true;
            SkipBlanks();
        }
        return any;
    }

    bool Expect(QChar AChar)
    {
        SkipBlanks();
        if (fPos < fText.size() && fText.at(fPos) == AChar) {
            ++fPos;
            return true;
        }
        return false;
    }

    // A literal argument, also wrapped in QStringLiteral(...) or QLatin1String(...).
    bool ReadWrappedLiteral(QString &AOut)
    {
        SkipBlanks();
        const qsizetype start = fPos;
        qsizetype p = fPos;
        while (p < fText.size() && IsIdentChar(fText.at(p)))
            ++p;
        const QStringView ident = QStringView(fText).mid(start, p - start);
        if (ident == u"QStringLiteral" || ident == u"QLatin1String" || ident == u"QLatin1StringView") {
            fPos = p;
            if (Expect(u'(') && ReadLiteralArgument(AOut) && Expect(u')'))
                return true;
            fPos = start;
            return false;
        }
        return ReadLiteralArgument(AOut);
    }

    // GlobalLocalizer()->ReadWideString(key, english), (section, key, english) or
    // ->FormatWideString(key, english, ...) with literal texts. Other uses (with
    // texts made at run time) are not texts of the English file.
    void ReadGlobalLocalizerUse(qsizetype AStart, QList<TvxQBTextUse> &AUses)
    {
        const qsizetype after = fPos;
        TvxQBTextUse use;
        use.FileName = fFileName;
        use.Line = LineAt(AStart);
        use.Section = kMessageSection;
        bool ok = Expect(u'(') && Expect(u')') && Expect(u'-') && Expect(u'>');
        QString method;
        if (ok) {
            SkipBlanks();
            while (fPos < fText.size() && IsIdentChar(fText.at(fPos)))
                method += fText.at(fPos++);
        }
        const bool format = method == QLatin1String("FormatWideString");
        ok = ok && (format || method == QLatin1String("ReadWideString")) && Expect(u'(');
        QString first, second, third;
        ok = ok && ReadWrappedLiteral(first) && Expect(u',') && ReadWrappedLiteral(second);
        if (ok && !format) {
            if (Expect(u',')) {
                ok = ReadWrappedLiteral(third) && Expect(u')');
                use.Section = first;
                first = second;
                second = third;
            } else {
                ok = Expect(u')');
            }
        }
        if (ok) {
            use.Key = first;
            use.Default = second;
            AUses.append(use);
        }
        fPos = after;
    }

    void ReadUse(bool AMessage, qsizetype AStart, QList<TvxQBTextUse> &AUses, QStringList &AErrors)
    {
        TvxQBTextUse use;
        use.FileName = fFileName;
        use.Line = LineAt(AStart);
        bool ok = Expect(u'(');
        if (ok && !AMessage)
            ok = ReadLiteralArgument(use.Section) && Expect(u',');
        if (AMessage)
            use.Section = kMessageSection;
        ok = ok && ReadLiteralArgument(use.Key) && Expect(u',') && ReadLiteralArgument(use.Default) && Expect(u')');
        if (!ok) {
            AErrors.append(QStringLiteral("%1:%2: text macro whose arguments are not string literals")
                               .arg(use.FileName)
                               .arg(use.Line));
            return;
        }
        AUses.append(use);
    }

    const QString &fText;
    QString fFileName;
    qsizetype fPos = 0;
};

bool IsValidSection(const QString &AName)
{
    return !AName.isEmpty() && AName == AName.trimmed() && !AName.contains(u']') && !AName.contains(u'[')
        && vxSplitLines(AName).size() == 1;
}

bool IsValidKey(const QString &AKey)
{
    return !AKey.isEmpty() && AKey == AKey.trimmed() && !AKey.contains(u'=') && !AKey.startsWith(u';')
        && !AKey.startsWith(u'[') && vxSplitLines(AKey).size() == 1;
}

QStringList EntryLines(const QString &AKey, const QString &AValue)
{
    // As a language source writes a value: one line as it is, several as numbered lines.
    const QStringList lines = vxSplitLines(AValue, true);
    const bool anyText = std::any_of(lines.begin(), lines.end(), [](const QString &L) { return !L.isEmpty(); });
    if (lines.size() <= 1 || !anyText)
        return {AKey + u'=' + (anyText ? lines.first() : QString())};
    QStringList result;
    for (int i = 0; i < lines.size(); ++i)
        if (!lines.at(i).isEmpty())
            result.append(AKey + u'.' + QString::number(i) + u'=' + lines.at(i));
    return result;
}

} // namespace

QStringList vxQBTextSourceFolders()
{
    return {QStringLiteral("platform"), QStringLiteral("src"), QStringLiteral("demo")};
}

QList<TvxQBTextUse> vxQBCollectTextUses(const QString &ARoot, const QStringList &AFolders, QStringList *AErrors)
{
    QList<TvxQBTextUse> uses;
    QStringList errors;
    const QDir root(ARoot);
    QStringList files;
    for (const QString &folder : AFolders) {
        QDirIterator it(root.filePath(folder), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
    }
    files.sort();
    for (const QString &path : std::as_const(files)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            errors.append(QStringLiteral("%1: cannot be read").arg(path));
            continue;
        }
        const QString text = QString::fromUtf8(file.readAll());
        if (!text.contains(QStringLiteral("VXQB_")))
            continue;
        TSourceReader(text, root.relativeFilePath(path)).Run(uses, errors);
    }
    if (AErrors)
        *AErrors += errors;
    return uses;
}

QByteArray vxQBBuildEnglishLanguageFile(const QList<TvxQBTextUse> &AUses, QStringList *AErrors)
{
    QStringList errors;
    // section -> key -> first use
    QMap<QString, QMap<QString, TvxQBTextUse>> sections;
    for (const TvxQBTextUse &use : AUses) {
        if (!IsValidSection(use.Section) || use.Section == QLatin1String("General Settings")) {
            errors.append(QStringLiteral("%1:%2: unusable section name \"%3\"").arg(use.FileName).arg(use.Line).arg(use.Section));
            continue;
        }
        if (!IsValidKey(use.Key)) {
            errors.append(QStringLiteral("%1:%2: unusable key \"%3\"").arg(use.FileName).arg(use.Line).arg(use.Key));
            continue;
        }
        auto &keys = sections[use.Section];
        auto found = keys.constFind(use.Key);
        if (found == keys.constEnd()) {
            keys.insert(use.Key, use);
        } else if (found->Default != use.Default) {
            errors.append(QStringLiteral("%1:%2: [%3] %4 has another English text than at %5:%6")
                              .arg(use.FileName)
                              .arg(use.Line)
                              .arg(use.Section, use.Key, found->FileName)
                              .arg(found->Line));
        }
    }

    static const char *const kCharsets[] = {
        "DEFAULT_CHARSET", "SYMBOL_CHARSET", "MAC_CHARSET", "SHIFTJIS_CHARSET", "HANGEUL_CHARSET",
        "JOHAB_CHARSET", "GB2312_CHARSET", "CHINESEBIG5_CHARSET", "GREEK_CHARSET", "TURKISH_CHARSET",
        "VIETNAMESE_CHARSET", "HEBREW_CHARSET", "ARABIC_CHARSET", "BALTIC_CHARSET", "RUSSIAN_CHARSET",
        "THAI_CHARSET", "EASTEUROPE_CHARSET", "OEM_CHARSET"};
    QStringList out;
    out << QStringLiteral("; English language file, generated from the English texts in the sources.")
        << QStringLiteral("; Do not edit: run test_core_localizer with VXQB_UPDATE_ENGLISH=1 to write it anew.")
        << QStringLiteral("[General Settings]");
    for (const char *charset : kCharsets)
        out << QStringLiteral(";CharSet=") + QLatin1String(charset);
    out << QStringLiteral("CharSet=ANSI_CHARSET") << QStringLiteral(";BiDiMode=BiDiRightToLeft")
        << QStringLiteral("BiDiMode=BiDiLeftToRight");

    QStringList order = sections.keys();
    order.removeAll(kMessageSection);
    if (sections.contains(kMessageSection))
        order.prepend(kMessageSection);
    for (const QString &section : std::as_const(order)) {
        out << QString() << QString() << u'[' + section + u']';
        const auto &keys = sections[section];
        for (auto it = keys.constBegin(); it != keys.constEnd(); ++it)
            out += EntryLines(it.key(), it->Default);
    }
    if (AErrors)
        *AErrors += errors;
    return QByteArray("\xEF\xBB\xBF", 3) + (out.join(u'\n') + u'\n').toUtf8();
}
