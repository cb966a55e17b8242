#pragma once
// Texts of the components with their English defaults.
//
// Every text the components show is read with one of these macros, whose
// arguments are string literals:
//
//   VXQB_MSG(key, english)            the message section of the global localizer
//   VXQB_TEXT(section, key, english)  any other section
//
// e.g. Format(VXQB_MSG("vxQBBadFieldName", "Invalid field name: %s"), {AName}).
// Direct look-ups with literal texts, GlobalLocalizer()->ReadWideString(key,
// english) or (section, key, english) and ->FormatWideString(key, english,
// args), count as uses too (also with QStringLiteral around the texts).
// The English language file is generated from these uses: a test scans the
// sources for them and fails when the shipped ENGLISH.LNG differs, or when one
// key has two different English texts. After adding or changing a text, run
//
//   VXQB_UPDATE_ENGLISH=1 build/tests/test_core_localizer --gtest_filter='EnglishLanguageFile.*'
//
// to rewrite resources/LANGUAGE/ENGLISH.LNG.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// The text of ASection/AKey in the current language, or ADefault.
QString vxQBText(QStringView ASection, QStringView AKey, QStringView ADefault);

#define VXQB_TEXT(ASection, AKey, ADefault) ::vxQBText(u"" ASection, u"" AKey, u"" ADefault)
#define VXQB_MSG(AKey, ADefault) VXQB_TEXT("Zentiq", AKey, ADefault)

// The messages of the syntax core.
namespace vxQBMsg {
QString UnexpectedTokenAt();      // " Unexpected token "%0:s" at line %1:d, pos %2:d"
QString UnexpectedToken();        // " Unexpected token "%s""
QString NotSelectStatement();     // "Not a SELECT SQL statement."
QString BadSelectStatement();     // "Invalid SELECT statement."
QString NulInSQLText();           // "The SQL text holds a NUL character at line %0:d, pos %1:d ..."
QString BadFromObjectExpression(); // "Invalid FROM object expression"
QString SqlMustBeSimpleSelect();  // "SQL query must be single SELECT statement"
QString NoSyntaxProvider();       // "Syntax provider is not specified"
QString NoMetadataProvider();     // "Metadata provider is not specified"
QString BadObjectName();          // "Invalid object name"
QString NoConnectionObject();     // "Connection object is not specified (property %s is not assigned)"
QString ErrorExecQuery();         // "Error executing query:" CR "%0:s" CR "SQL:" CR "%1:s"
} // namespace vxQBMsg

// --- generating the English language file --------------------------------------------

struct TvxQBTextUse
{
    QString Section;
    QString Key;
    QString Default;
    QString FileName; // relative to the scanned root
    int Line = 0;
};

// Every use of VXQB_MSG and VXQB_TEXT in the .h and .cpp files under the given
// folders of ARoot (comments skipped). Uses that are not plain string literals
// are reported in AErrors.
QList<TvxQBTextUse> vxQBCollectTextUses(const QString &ARoot, const QStringList &AFolders, QStringList *AErrors);

// The English language file for these uses: "General Settings", then the
// message section, then the other sections by name, keys sorted, multi-line
// texts as numbered lines. Two uses of one key with different texts are
// reported in AErrors (the first wins).
QByteArray vxQBBuildEnglishLanguageFile(const QList<TvxQBTextUse> &AUses, QStringList *AErrors);

// The folders whose sources hold the component texts.
QStringList vxQBTextSourceFolders();
