/*
 * Finds compiled-in Qt resources by type and name without regard to letter case. A lookup takes
 * two steps through FindEntry: first the type's directory under ":", then the file in that
 * directory. An empty path from either step means not found, which LoadResource turns into an
 * exception and the other functions report as false or an empty result.
 */
#include "platform/Resources.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vxplatform {

namespace {

// The entry of ADir whose name equals AName ignoring case, or an empty string.
QString FindEntry(const QString &ADir, const QString &AName, QDir::Filters AFilters)
{
    // The name must be a single path component; with a slash or ".." the direct check below could
    // step out of ADir.
    if (AName.isEmpty() || AName.contains(QLatin1Char('/')) || AName == QLatin1String(".")
        || AName == QLatin1String(".."))
        return QString();
    const QString exact = ADir + QLatin1Char('/') + AName.toUpper();
    if (QFileInfo::exists(exact) && QFileInfo(exact).isDir() == bool(AFilters & QDir::Dirs))
        return exact;
    // Fallback for entries not stored in upper case. Of entries differing in case alone, the first
    // in name order wins.
    const QStringList entries = QDir(ADir).entryList(AFilters, QDir::Name);
    for (const QString &entry : entries)
        if (entry.compare(AName, Qt::CaseInsensitive) == 0)
            return ADir + QLatin1Char('/') + entry;
    return QString();
}

} // namespace

QString ResourcePath(const QString &AType, const QString &AName)
{
    const QString typeDir = FindEntry(QStringLiteral(":"), AType, QDir::Dirs | QDir::NoDotAndDotDot);
    if (typeDir.isEmpty())
        return QString();
    return FindEntry(typeDir, AName, QDir::Files);
}

bool ResourceExists(const QString &AType, const QString &AName)
{
    return !ResourcePath(AType, AName).isEmpty();
}

QByteArray LoadResource(const QString &AType, const QString &AName)
{
    const QString path = ResourcePath(AType, AName);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        throw EResNotFound(QStringLiteral("Resource %1 not found").arg(AName));
    return file.readAll();
}

QStringList ResourceNames(const QString &AType)
{
    const QString typeDir = FindEntry(QStringLiteral(":"), AType, QDir::Dirs | QDir::NoDotAndDotDot);
    if (typeDir.isEmpty())
        return {};
    return QDir(typeDir).entryList(QDir::Files, QDir::Name);
}

} // namespace vxplatform
