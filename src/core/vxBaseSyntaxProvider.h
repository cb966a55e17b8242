#pragma once
// The description of one SQL dialect. Dialect providers derive from
// TvxBaseSyntaxProvider and override what differs.
//
// The provider keeps the registry of syntax-tree extenders: a dialect's
// constructor registers, per node class, the extender class that writes that
// node the dialect's way (RegisterExtender); nodes find theirs with
// FindExtenderClass.

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

#include "core/vxAST.h"
#include "core/vxUpdatable.h"

class TastToken;

// How a dialect treats the letter case of identifiers.
enum TvxIdentCaseSensitivity {
    icsNonSensitive,
    icsSensitiveUpperCase,  // case-sensitive; unquoted names fold to upper case
    icsSensitiveLowerCase,  // case-sensitive; unquoted names fold to lower case
};

// One registered extender: the node class and the extender class that writes it.
class TastClassToExtenderEntry
{
public:
    TastClassToExtenderEntry(const TastNodeClass *ANodeClass, const TastNodeClass *AExtenderClass)
        : NodeClass(ANodeClass), ExtenderClass(AExtenderClass)
    {
    }
    const TastNodeClass *NodeClass;
    const TastNodeClass *ExtenderClass;
};

class TvxBaseSyntaxProvider : public QObject
{
    Q_OBJECT

public:
    explicit TvxBaseSyntaxProvider(QObject *Owner = nullptr);
    // Fires OnDestroyEvent (listeners drop their reference), then frees the
    // extender registry and the events.
    ~TvxBaseSyntaxProvider() override;

    bool PreventNotifications() const { return fPreventNotifications; }
    void SetPreventNotifications(bool AValue) { fPreventNotifications = AValue; }

    TvxIdentCaseSensitivity IdentCaseSens() const { return GetIdentCaseSens(); }
    void SetIdentCaseSens(TvxIdentCaseSensitivity AValue) { WriteIdentCaseSens(AValue); }
    QString QuoteBegin() const { return GetQuoteBegin(); }
    QString QuoteEnd() const { return GetQuoteEnd(); }

    TvxNotificationEvent *OnChangedEvent() const { return fOnChangedEvent.get(); }
    TvxNotificationEvent *OnDestroyEvent() const { return fOnDestroyEvent.get(); }

    // Fires OnChangedEvent unless PreventNotifications.
    void SendNotifications();

    // Registers the extender class for a node class (for dialect
    // constructors); a second registration for the same node class raises.
    void RegisterExtender(const TastNodeClass &ANodeClass, const TastNodeClass &AExtenderClass);
    const std::vector<TastClassToExtenderEntry> &ExtenderEntries() const { return fItems; }

    bool IsIdentifiersCaseSensitive() const;
    bool IsNonQuotedIdentifiersToUpperCase() const;
    // The text under which the server knows a token: an identifier that is not
    // case-sensitive folded as the dialect folds unquoted names.
    QString TokenToString(TastToken *AToken) const;

    // The extender class registered for exactly ANodeClass; else, with
    // FromParent, the one of the nearest ancestor class; else nil.
    virtual const TastNodeClass *FindExtenderClass(const TastNodeClass *ANodeClass, bool FromParent) const;
    // The dialect's last word on whether an identifier may stand unquoted.
    virtual bool IsValidIdentInternal(const QString &AIdent) const;

protected:
    virtual TvxIdentCaseSensitivity GetIdentCaseSens() const { return fIdentCaseSens; }
    // Stores a changed value and sends notifications.
    virtual void WriteIdentCaseSens(TvxIdentCaseSensitivity AValue);
    virtual QString GetQuoteBegin() const;
    virtual QString GetQuoteEnd() const;

private:
    std::vector<TastClassToExtenderEntry> fItems;
    bool fPreventNotifications = false;
    TvxIdentCaseSensitivity fIdentCaseSens = icsSensitiveUpperCase;
    std::unique_ptr<TvxNotificationEvent> fOnChangedEvent;
    std::unique_ptr<TvxNotificationEvent> fOnDestroyEvent;
};
