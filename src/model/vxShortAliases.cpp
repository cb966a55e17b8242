/*
 * Turns object names into short aliases and assigns them to data sources. A name is case-folded,
 * the positions of its word starts are collected, and characters from those words are joined in
 * lower case. AssignShortAlias picks the base name of a data source, shortens it with the
 * four-character form and then has the union member make the result unique before it is set. The
 * free functions hold the logic; the class methods of the same name forward to them.
 */
#include "model/vxShortAliases.h"

#include <QList>

#include <memory>

#include "core/vxASTTokens.h"
#include "core/vxQBHelper.h"
#include "metadata/vxMetadataObjects.h"
#include "model/vxDatasource.h"
#include "model/vxUnionSubQuery.h"
#include "platform/Exception.h"

namespace {
// A name in capitals only (or without letters) is read in lower case.
QString FoldCase(const QString &AName)
{
    const QString upper = AName.toUpper();
    return AName == upper ? AName.toLower() : AName;
}

// 0-based positions of the word starts of AName.
QList<int> WordStarts(const QString &AName)
{
    QList<int> result;
    for (int i = 0; i < AName.size(); ++i) {
        const QChar c = AName.at(i);
        if (!IsLetterOrDigitChar(c))
            continue;
        if (i == 0 || !IsLetterOrDigitChar(AName.at(i - 1)) || IsUpperCaseChar(c) || IsDigitChar(c))
            result.append(i);
    }
    return result;
}

// Word AIndex of AName cut to AMax characters, lower-cased. The last word is
// the rest of the name as it stands; any other loses its separators.
QString WordPart(const QString &AName, const QList<int> &AStarts, int AIndex, int AMax)
{
    const int start = AStarts.at(AIndex);
    if (AIndex == AStarts.size() - 1)
        return AName.mid(start).toLower().left(AMax);
    const QString word = AName.mid(start, AStarts.at(AIndex + 1) - start).toLower();
    QString result;
    for (QChar c : word)
        if (IsLetterOrDigitChar(c))
            result.append(c);
    return result.left(AMax);
}
} // namespace

// Works in one pass, with a flag that a separator, capital or digit raises and a taken character
// lowers: Order2Items gives "o2i". A name of separators alone gives an empty string.
QString GenerateShortAlias1Char(const QString &AName)
{
    VX_ASSERT(!AName.isEmpty());
    const QString name = FoldCase(AName);
    QString result;
    bool wordStart = true;
    for (QChar c : name) {
        if (!IsLetterOrDigitChar(c)) {
            wordStart = true;
            continue;
        }
        if (IsUpperCaseChar(c) || IsDigitChar(c))
            wordStart = true;
        if (wordStart) {
            result.append(c.toLower());
            wordStart = false;
        }
    }
    return result;
}

QString GenerateShortAlias4Chars(const QString &AName)
{
    const QString name = FoldCase(AName);
    // Short names return before any splitting, so their separators stay in the result; an empty
    // name also ends here.
    if (name.size() <= 4)
        return name;
    const QList<int> starts = WordStarts(name);
    switch (starts.size()) {
    case 1:
        return WordPart(name, starts, 0, 3);
    case 2:
        return WordPart(name, starts, 0, 2) + WordPart(name, starts, 1, 2);
    // Digits count as words of their own: Table12 has starts 0, 5 and 6 and gives "ta" + "1" + "2"
    // = "ta12".
    case 3:
        return WordPart(name, starts, 0, 2) + name.at(starts.at(1)).toLower() + name.at(starts.at(2)).toLower();
    // Reached with four or more words, and also with none; the loop then adds nothing and the
    // result is empty.
    default:
        break;
    }
    QString result;
    for (int start : starts) {
        result.append(name.at(start).toLower());
        if (result.size() >= 5)
            break;
    }
    return result;
}

// ---------------------------------------------------------------------------
// The union member's short aliases

QString TvxUnionSubQuery::GenerateShortAlias1Char(const QString &AName)
{
    return ::GenerateShortAlias1Char(AName);
}

QString TvxUnionSubQuery::GenerateShortAlias4Chars(const QString &AName)
{
    return ::GenerateShortAlias4Chars(AName);
}

void TvxUnionSubQuery::AssignShortAlias(TvxDatasource *ADatasource)
{
    VX_ASSERT(ADatasource != nullptr);
    QString base;
    std::unique_ptr<TastTokenIdentifier> name(
        ADatasource->FromSource() ? GetDatasourceIdentifier(ADatasource->FromSource()) : nullptr);
    if (name) {
        TvxMetadataObject *object = ADatasource->MetadataObject();
        base = object && !object->AltName().isEmpty() ? object->AltName() : name->Token();
    } else {
        // Without an identifier the base is a fixed word, which shortens to "que" or "obj".
        base = qobject_cast<TvxDatasourceQuery *>(ADatasource) ? QStringLiteral("Query") : QStringLiteral("Object");
    }
    QString shortName = ::GenerateShortAlias4Chars(base);
    // A name without letters or digits gives no short form: keep the name.
    if (shortName.isEmpty())
        shortName = base;
    std::unique_ptr<TastTokenIdentifier> alias(CreateUniqueAliasFor(shortName, ADatasource));
    ADatasource->SetAlias(alias->Token());
}
