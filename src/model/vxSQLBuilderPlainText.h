/*
 * Both properties live in the piped builder itself: the accessors forward to the object that the
 * factory override makes, so this component keeps no copy that could differ from it.
 */
#pragma once
// The SQL builder component that prints plain text through the line-breaking
// text builder, with that builder's two extra options.

#include "model/vxQBBase.h"

class TvxSQLBuilderPlainText : public TvxBaseSQLBuilder
{
    Q_OBJECT
    Q_PROPERTY(bool DynamicIndents READ DynamicIndents WRITE SetDynamicIndents)
    Q_PROPERTY(bool DynamicRightMargin READ DynamicRightMargin WRITE SetDynamicRightMargin)

public:
    explicit TvxSQLBuilderPlainText(QObject *AOwner = nullptr) : TvxBaseSQLBuilder(AOwner) { Initialize(); }

    // The static downcast is unchecked and relies on CreateSQLBuilder() returning a
    // TSQLBuilderPiped, so both have to change together.
    TSQLBuilderPiped *SQLBuilder() const { return static_cast<TSQLBuilderPiped *>(TvxBaseSQLBuilder::SQLBuilder()); }

    bool DynamicIndents() const { return SQLBuilder()->DynamicIndents(); }
    void SetDynamicIndents(bool AValue) { SQLBuilder()->SetDynamicIndents(AValue); }
    bool DynamicRightMargin() const { return SQLBuilder()->DynamicRightMargin(); }
    void SetDynamicRightMargin(bool AValue) { SQLBuilder()->SetDynamicRightMargin(AValue); }

protected:
    TSQLBuilder *CreateSQLBuilder() override { return new TSQLBuilderPiped(); }
};
