#pragma once
// What a condition item needs of the value-list window, the pop-up in which
// the entries of an "is in list" condition are edited. The window registers
// its factory here; while none is registered, a list value opens no editor.

#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>

#include "transformer/vxCriteriaItems.h"

class QWidget;

enum TvxLookupFormKind { lfkForeignKey, lfkDistinct };

// An open value-list window.
class IvxListPopupForm
{
public:
    virtual ~IvxListPopupForm() = default;
    // The entries joined with the character 31.
    virtual QString ResultString() const = 0;
    virtual bool IsVisible() const = 0;
    // Closes the window; it frees itself.
    virtual void Close() = 0;

    // OK, Ctrl+Enter or the window losing the focus.
    std::function<void()> OnFocusLost;
    // Cancel or Escape.
    std::function<void()> OnCancel;
};

struct TvxListPopupParams
{
    TvxBaseSQLContext *SQLContext = nullptr;
    QStringList Values;
    TvxKindOfType Kind = kotUnknown;
    // Where the lookup of the window reads its values: the referenced table
    // of a foreign key, or the distinct values of the column in the query.
    TvxLookupFormKind LookupKind = lfkDistinct;
    QString KeyField;
    QString Table;
    QString Sql;
    // Display formats (empty: the system's) and decimal separator (QChar(): the system's).
    QString DateFormat;
    QString TimeFormat;
    QString DateTimeFormat;
    QChar DecimalSeparator;
    // The window's top-left corner in screen coordinates.
    QPoint At;
};

using TvxListPopupFactory = std::function<IvxListPopupForm *(QWidget *AOwner, const TvxListPopupParams &AParams)>;
TvxListPopupFactory &vxListPopupFactory();
