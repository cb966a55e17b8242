#pragma once
// What a condition item needs of the lookup window, the drop-down from which
// a value is picked for the open value editor. The window registers its
// factory here; while none is registered, the lookup button does nothing.

#include <QPoint>
#include <QString>
#include <QVariant>

#include <functional>

#include "criteria/vxCriteriaBuilderListPopup.h"

class IvxLookupForm
{
public:
    virtual ~IvxLookupForm() = default;
    virtual QVariant CurrentValue() const = 0;
    virtual bool IsVisible() const = 0;
    // Closes the window; it frees itself.
    virtual void Close() = 0;

    // The window lost the focus or a value was chosen.
    std::function<void()> OnDone;
    std::function<void()> OnCurrentValueChanged;
};

struct TvxLookupParams
{
    TvxBaseSQLContext *SQLContext = nullptr;
    TvxLookupFormKind Kind = lfkDistinct;
    QString KeyField;
    QString Table;
    QString Sql;
    QVariant CurrentValue;
    TvxKindOfType ValueKind = kotUnknown;
    QString DateFormat;
    QString TimeFormat;
    QString DateTimeFormat;
    QChar DecimalSeparator;
    QPoint At;
};

using TvxLookupFactory = std::function<IvxLookupForm *(QWidget *AOwner, const TvxLookupParams &AParams)>;
TvxLookupFactory &vxLookupFactory();
