#include "core/vxBaseSyntaxProvider.h"

#include "core/vxASTTokens.h"

TvxBaseSyntaxProvider::TvxBaseSyntaxProvider(QObject *Owner)
    : QObject(Owner),
      fOnChangedEvent(std::make_unique<TvxNotificationEvent>()),
      fOnDestroyEvent(std::make_unique<TvxNotificationEvent>())
{
}

TvxBaseSyntaxProvider::~TvxBaseSyntaxProvider()
{
    fOnDestroyEvent->Fire(this);
}

void TvxBaseSyntaxProvider::SendNotifications()
{
    if (!fPreventNotifications)
        fOnChangedEvent->Fire(this);
}

void TvxBaseSyntaxProvider::RegisterExtender(const TastNodeClass &ANodeClass, const TastNodeClass &AExtenderClass)
{
    if (FindExtenderClass(&ANodeClass, false))
        throw Exception(QStringLiteral("Extender for \"%1\" already registered!").arg(ANodeClass.Name()));
    fItems.emplace_back(&ANodeClass, &AExtenderClass);
}

bool TvxBaseSyntaxProvider::IsIdentifiersCaseSensitive() const
{
    const TvxIdentCaseSensitivity v = IdentCaseSens();
    return v == icsSensitiveUpperCase || v == icsSensitiveLowerCase;
}

bool TvxBaseSyntaxProvider::IsNonQuotedIdentifiersToUpperCase() const
{
    return IdentCaseSens() == icsSensitiveUpperCase;
}

QString TvxBaseSyntaxProvider::TokenToString(TastToken *AToken) const
{
    if (!AToken)
        return QString();
    auto *identifier = dynamic_cast<TastTokenIdentifier *>(AToken);
    if (!identifier || identifier->CaseSensitive())
        return AToken->Token();
    switch (IdentCaseSens()) {
    case icsSensitiveUpperCase:
        return AToken->Token().toUpper();
    case icsSensitiveLowerCase:
        return AToken->Token().toLower();
    default:
        return AToken->Token();
    }
}

const TastNodeClass *TvxBaseSyntaxProvider::FindExtenderClass(const TastNodeClass *ANodeClass,
                                                              bool FromParent) const
{
    const TastNodeClass *candidate = nullptr;
    int candidateDistance = -1;
    for (const TastClassToExtenderEntry &entry : fItems) {
        if (entry.NodeClass == ANodeClass)
            return entry.ExtenderClass;
        if (!FromParent)
            continue;
        const int distance = ANodeClass->DistanceTo(entry.NodeClass);
        if (distance > 0 && (candidate == nullptr || distance < candidateDistance)) {
            candidate = entry.ExtenderClass;
            candidateDistance = distance;
        }
    }
    return FromParent ? candidate : nullptr;
}

bool TvxBaseSyntaxProvider::IsValidIdentInternal(const QString &AIdent) const
{
    return true;
}

void TvxBaseSyntaxProvider::WriteIdentCaseSens(TvxIdentCaseSensitivity AValue)
{
    if (AValue == fIdentCaseSens)
        return;
    fIdentCaseSens = AValue;
    SendNotifications();
}

QString TvxBaseSyntaxProvider::GetQuoteBegin() const
{
    return QStringLiteral("\"");
}

QString TvxBaseSyntaxProvider::GetQuoteEnd() const
{
    return QStringLiteral("\"");
}
