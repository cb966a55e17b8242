#pragma once
// Criteria cells: the free text a user types into a criteria column of the
// select-list grid ("5", "Smith", "> 10", "A%", "in (1, 2)", "not null", any
// condition without its left operand) made into a condition node.
//
// The condition never holds the row's expression as its left operand; the
// row supplies that when the WHERE or HAVING clause is built. Every value
// typed by the user ends in a number token or the dialect's string literal
// (QuoteStringValue: inner quotes doubled, and backslashes too where the
// server reads them as escapes), so cell text can never close its literal
// and continue as SQL of its own. In a date field's cell, text shaped like a
// date that names no day raises EvxQueryBuilderError.

#include <QString>

#include <functional>

#include "core/vxOwned.h"

class TvxBaseSQLContext;
class TSQLExpressionItem;
class TSQLFromSource;

// How a cell reads numbers, dates and bare words, by the type of the row's field.
enum TvxCriteriaFieldClass {
    cfcNone,     // the row's expression is no plain column of a known field
    cfcText,     // character and large-object types
    cfcDateTime, // dates, times, time stamps and intervals
    cfcOther     // every other type
};

// The class of a field type (a value of the platform's TFieldType).
TvxCriteriaFieldClass CriteriaFieldClass(int AFieldType);

// How the condition must be stored in the row.
enum TvxCriteriaStoreMode {
    csmNone,     // the cell is emptied
    csmDirect,   // built here from values: stored as it stands
    csmFull,     // parsed: bound to the query block and cleaned of the row's expression first
    csmSubQuery  // an IN (SELECT ...): its sub-query moves into a proxy
};

struct TvxCriteriaCellInput
{
    TvxBaseSQLContext *Context = nullptr;
    TvxCriteriaFieldClass FieldClass = cfcNone;
    // The row's expression is itself a condition (TRUE and FALSE are values then).
    bool RowIsCondition = false;
    // The FROM source of the last data source of the query block whose field
    // list has a field of this name, or nil when none has.
    std::function<TSQLFromSource *(const QString &AFieldName)> FindFieldSource;
};

struct TvxCriteriaCellResult
{
    TvxOwned<TSQLExpressionItem> Condition;
    TvxCriteriaStoreMode Mode = csmNone;
};

// The condition that cell text AValue stands for. Text that no rule reads
// becomes an equality with a string literal (or a LIKE when it holds "%");
// only an impossible date in a date field's cell is refused.
TvxCriteriaCellResult ParseCriteriaCellText(const QString &AValue, const TvxCriteriaCellInput &AInput);

// The recognisers, also used by the grid's editors.
// A number with '.' as decimal separator whatever the locale.
bool IsCriteriaNumberText(const QString &AText);
// A date in one of dd-mm-yy, dd/mm/yy, dd.mm.yy, mm-dd-yy, mm/dd/yy, mm.dd.yy,
// yyyy-mm-dd (years of two or four digits).
bool IsCriteriaDateText(const QString &AText);
// Digits and separators laid out as one of those patterns, whether or not
// they name a day (2024-02-30 has the shape).
bool HasCriteriaDateShape(const QString &AText);
// "[not ]in (...)", keywords in any case.
bool IsCriteriaInListText(const QString &AText);
