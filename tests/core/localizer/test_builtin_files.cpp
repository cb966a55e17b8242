// The built-in language files: the form each one is written in, and the keys
// of the English file that a translation lacks.
#include "core/vxQBLanguageFile.h"
#include "platform/Resources.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

using namespace vxplatform;

namespace {

struct TBuiltInFile
{
    const char *Resource;
    const char *CharSet;
    const char *BiDiMode; // nullptr: the file has no BiDiMode line
    bool ByteOrderMark;
    bool CrLf; // CR LF line ends, else LF alone
};

const TBuiltInFile kBuiltInFiles[] = {
    {"ENGLISH.LNG", "ANSI_CHARSET", "BiDiLeftToRight", true, false},
    {"GERMAN.LNG", "ANSI_CHARSET", "BiDiLeftToRight", true, false},
    {"SPANISH.LNG", "ANSI_CHARSET", "BiDiLeftToRight", true, false},
    {"ITALIAN.LNG", "ANSI_CHARSET", "BiDiLeftToRight", true, false},
    {"CHINESE.LNG", "GB2312_CHARSET", "BiDiLeftToRight", true, false},
    {"CZECH.LNG", "EASTEUROPE_CHARSET", "BiDiLeftToRight", true, false},
    {"PORTUGUESE_BRAZIL.LNG", "ANSI_CHARSET", "BiDiLeftToRight", true, false},
    {"TURKISH.LNG", "TURKISH_CHARSET", "BiDiLeftToRight", true, false},
    {"JAPANESE.LNG", "SHIFTJIS_CHARSET", "BiDiLeftToRight", true, false},
    {"RUSSIAN.LNG", "RUSSIAN_CHARSET", "BiDiLeftToRight", true, false},
    {"SWEDISH.LNG", "ANSI_CHARSET", "BiDiLeftToRight", true, false},
    {"FRENCH.LNG", "ANSI_CHARSET", "BiDiLeftToRight", true, false},
    {"BULGARIAN.LNG", "RUSSIAN_CHARSET", "BiDiLeftToRight", true, false},
    {"GREEK.LNG", "GREEK_CHARSET", "BiDiLeftToRight", false, true},
    {"FARSI.LNG", "ARABIC_CHARSET", "BiDiRightToLeft", true, true},
    {"POLISH.LNG", "ANSI_CHARSET", "BiDiLeftToRight", true, true},
    {"DUTCH.LNG", "ANSI_CHARSET", nullptr, false, true},
};

const QString kGeneralSettings = QStringLiteral("General Settings");

TvxWideStringMemIniFile LoadBuiltIn(const char *AResource)
{
    TvxWideStringMemIniFile file;
    file.LoadFromBytes(LoadResource(QStringLiteral("LANGUAGE"), QString::fromLatin1(AResource)));
    return file;
}

// The names of the entries of a section, as written (lines without "=" are names too).
QStringList EntryNames(const TvxWideStringMemIniFile &AFile, const QString &ASection)
{
    QStringList names;
    if (const TvxWideStrings *section = AFile.Section(ASection))
        for (int i = 0; i < section->Count(); ++i)
            names.append(section->Names(i));
    return names;
}

// A key without its line number: "vxQBErrorExecQuery.2" is a line of "vxQBErrorExecQuery".
QString TextKey(const QString &AName)
{
    static const QRegularExpression lineNumber(QStringLiteral("\\.\\d+$"));
    QString key = AName;
    key.remove(lineNumber);
    return key;
}

// Every text of the English file, by section, in file order: its key (without line numbers).
QList<QPair<QString, QString>> EnglishTexts()
{
    const TvxWideStringMemIniFile english = LoadBuiltIn("ENGLISH.LNG");
    QList<QPair<QString, QString>> texts;
    for (const QString &section : english.SectionNames()) {
        if (section == kGeneralSettings)
            continue;
        QSet<QString> seen;
        for (const QString &name : EntryNames(english, section)) {
            const QString key = TextKey(name);
            if (!seen.contains(key)) {
                seen.insert(key);
                texts.append({section, key});
            }
        }
    }
    return texts;
}

TEST(BuiltInLanguageFiles, EveryFileHasTheFormOfItsLanguage)
{
    QStringList expectedNames;
    for (const TBuiltInFile &f : kBuiltInFiles)
        expectedNames.append(QString::fromLatin1(f.Resource));
    QStringList names = ResourceNames(QStringLiteral("LANGUAGE"));
    names.sort();
    expectedNames.sort();
    EXPECT_EQ(names, expectedNames);

    for (const TBuiltInFile &f : kBuiltInFiles) {
        SCOPED_TRACE(f.Resource);
        const QByteArray bytes = LoadResource(QStringLiteral("LANGUAGE"), QString::fromLatin1(f.Resource));
        ASSERT_FALSE(bytes.isEmpty());
        EXPECT_EQ(bytes.startsWith("\xEF\xBB\xBF"), f.ByteOrderMark) << "byte-order mark";
        // Line ends: every LF follows a CR (CR LF files), or there is no CR at all (LF files).
        qsizetype loneLf = 0, cr = 0;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            if (bytes.at(i) == '\r')
                ++cr;
            else if (bytes.at(i) == '\n' && (i == 0 || bytes.at(i - 1) != '\r'))
                ++loneLf;
        }
        if (f.CrLf)
            EXPECT_EQ(loneLf, 0) << "line ends must be CR LF";
        else
            EXPECT_EQ(cr, 0) << "line ends must be LF";

        const TvxWideStringMemIniFile file = LoadBuiltIn(f.Resource);
        const QStringList settings = EntryNames(file, kGeneralSettings);
        EXPECT_EQ(file.ReadString(kGeneralSettings, QStringLiteral("CharSet"), QStringLiteral("(none)")),
                  QString::fromLatin1(f.CharSet));
        if (f.BiDiMode)
            EXPECT_EQ(file.ReadString(kGeneralSettings, QStringLiteral("BiDiMode"), QStringLiteral("(none)")),
                      QString::fromLatin1(f.BiDiMode));
        else
            EXPECT_FALSE(settings.contains(QStringLiteral("BiDiMode"))) << "the file must have no BiDiMode line";
    }
}

// A translation may hold keys the English file lacks, never lack one it has:
// a text counts as present when the language has its key or its numbered lines.
TEST(BuiltInLanguageFiles, NoLanguageLacksAKeyOfTheEnglishFile)
{
    const QList<QPair<QString, QString>> english = EnglishTexts();
    ASSERT_FALSE(english.isEmpty());
    for (const TBuiltInFile &f : kBuiltInFiles) {
        if (qstrcmp(f.Resource, "ENGLISH.LNG") == 0)
            continue;
        const TvxWideStringMemIniFile file = LoadBuiltIn(f.Resource);
        QMap<QString, QSet<QString>> present; // section -> keys without line numbers
        for (const QString &section : file.SectionNames())
            for (const QString &name : EntryNames(file, section))
                present[section].insert(TextKey(name));
        QStringList missing;
        for (const auto &[section, key] : english)
            if (!present.value(section).contains(key))
                missing.append(QStringLiteral("[%1] %2").arg(section, key));
        if (!missing.isEmpty())
            ADD_FAILURE() << f.Resource << " lacks " << missing.size() << " key(s) of ENGLISH.LNG:\n  "
                          << missing.join(QStringLiteral("\n  ")).toStdString();
    }
}

} // namespace
