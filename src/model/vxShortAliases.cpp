#include "model/vxShortAliases.h"

#include <QList>

#include "core/vxQBHelper.h"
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
    if (name.size() <= 4)
        return name;
    const QList<int> starts = WordStarts(name);
    switch (starts.size()) {
    case 1:
        return WordPart(name, starts, 0, 3);
    case 2:
        return WordPart(name, starts, 0, 2) + WordPart(name, starts, 1, 2);
    case 3:
        return WordPart(name, starts, 0, 2) + name.at(starts.at(1)).toLower() + name.at(starts.at(2)).toLower();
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
