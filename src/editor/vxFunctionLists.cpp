/*
 * Finds the completion list that belongs to a syntax-provider class and turns its text into
 * entries. vxLoadFunctionList runs the whole path: the class name gives a resource name, the
 * search climbs the superclasses until a resource exists, and its text is cut into groups of four
 * lines.
 */
#include "editor/vxFunctionLists.h"

#include "core/vxBaseSyntaxProvider.h"
#include "platform/Resources.h"

#include <QStringList>

TvxTemplateType TvxFunctionListEntry::TemplateType() const
{
    return Key.startsWith(QLatin1String("***")) ? ttCode : ttFunction;
}

QString vxFunctionListResourceName(const QString &AProviderClassName)
{
    return (AProviderClassName.mid(3) + QStringLiteral("_Functions")).toUpper();
}

std::vector<TvxFunctionListEntry> vxReadFunctionList(const QByteArray &AText)
{
    QByteArray bytes = AText;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    std::vector<TvxFunctionListEntry> result;
    result.reserve(size_t(lines.size() / 4));
    // Ten lines give two entries: i = 0 and i = 4 pass, i = 8 stops because 11 < 10 is false.
    for (qsizetype i = 0; i + 3 < lines.size(); i += 4)
        result.push_back(TvxFunctionListEntry{lines[i], lines[i + 1], lines[i + 2], lines[i + 3]});
    return result;
}

QString vxFunctionListResourceFor(const QMetaObject *AProviderClass)
{
    // inherits() is also true for the base provider itself, so its own list is still tried.
    for (const QMetaObject *meta = AProviderClass; meta && meta->inherits(&TvxBaseSyntaxProvider::staticMetaObject);
         meta = meta->superClass()) {
        const QString name = vxFunctionListResourceName(QString::fromLatin1(meta->className()));
        if (vxplatform::ResourceExists(QStringLiteral("FUNCTIONS"), name))
            return name;
    }
    return QString();
}

std::vector<TvxFunctionListEntry> vxLoadFunctionList(const QMetaObject *AProviderClass)
{
    const QString name = vxFunctionListResourceFor(AProviderClass);
    if (name.isEmpty())
        return {};
    return vxReadFunctionList(vxplatform::LoadResource(QStringLiteral("FUNCTIONS"), name));
}
