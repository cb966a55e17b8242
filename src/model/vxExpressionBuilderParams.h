#pragma once
// What a host's own expression builder gets when the user asks for it on a
// row's expression cell or on one of its criteria cells: where the cell is,
// what it held, the row and column, a completion list, and the way to write
// the edited text back. The object is shared (std::shared_ptr) and outlives
// the request as long as the host holds it; it lets go of the row when the
// row is destroyed. No method lets an exception out: each returns a status.

#include <QString>
#include <QStringList>

#include "model/vxSelectList.h"

class TvxMetadataField;
class TvxMetadataObject;
class TvxQueryBuilderCore;

// The outcome of a call: Ok, or the error's text.
struct TvxCallStatus
{
    bool Ok = true;
    QString Error;
    explicit operator bool() const { return Ok; }
};

class IvxExpressionBuilderParams
{
public:
    virtual ~IvxExpressionBuilderParams() = default;
    virtual TvxCallStatus GetLeft(int &AValue) = 0;
    virtual TvxCallStatus GetTop(int &AValue) = 0;
    virtual TvxCallStatus GetWidth(int &AValue) = 0;
    virtual TvxCallStatus GetHeight(int &AValue) = 0;
    virtual TvxCallStatus GetOldExpression(QString &AValue) = 0;
    virtual TvxCallStatus SetNewExpression(const QString &AValue) = 0;
    virtual TvxCallStatus GetIsValid(bool &AValue) = 0;
    virtual TvxCallStatus GetOwner(TvxSelectItem *&AValue) = 0;
    // Still owned by the object.
    virtual TvxCallStatus GetCompletionList(const QStringList *&AValue) = 0;
    virtual TvxCallStatus GetConditionsType(TvxConditionsType &AValue) = 0;
    virtual TvxCallStatus GetExpression(QString &AValue) = 0;
    virtual TvxCallStatus GetExpressionField(TvxMetadataField *&AValue) = 0;
    virtual TvxCallStatus GetExpressionObject(TvxMetadataObject *&AValue) = 0;
    virtual TvxCallStatus GetExpressionIndex(int &AValue) = 0;
};

// An expression editor the builder offers for the grid's cells when no host
// handler is set (TvxQueryBuilderCore::SetExpressionEditor). Show opens it
// modally on the builder with the cell's old expression (AParams may be
// nil: the editor keeps its text) and answers true on OK; the caller then
// reads Expression. ExpressionEditorObject is the object whose destruction
// ends the editor, so that the builder never calls one that has gone.
class IvxExpressionEditor
{
public:
    virtual ~IvxExpressionEditor() = default;
    virtual QString Expression() const = 0;
    virtual void SetExpression(const QString &AValue) = 0;
    virtual bool Show(TvxQueryBuilderCore *AQueryBuilder, IvxExpressionBuilderParams *AParams) = 0;
    virtual QObject *ExpressionEditorObject() = 0;
};

class TvxExpressionBuilderParams : public IvxExpressionBuilderParams
{
public:
    // AExpressionIndex: -1 for the row's expression cell, else the 0-based
    // criteria column. The bounds are in the builder's client coordinates.
    // The completion list is copied.
    TvxExpressionBuilderParams(TvxQueryBuilderCore *AQueryBuilder, TvxSelectItem *AOwner, int AExpressionIndex,
                               int ALeft, int ATop, int AWidth, int AHeight, const QString &AExpression,
                               const QStringList &ACompletionList);
    ~TvxExpressionBuilderParams() override;
    TvxExpressionBuilderParams(const TvxExpressionBuilderParams &) = delete;
    TvxExpressionBuilderParams &operator=(const TvxExpressionBuilderParams &) = delete;

    TvxCallStatus GetLeft(int &AValue) override;
    TvxCallStatus GetTop(int &AValue) override;
    TvxCallStatus GetWidth(int &AValue) override;
    TvxCallStatus GetHeight(int &AValue) override;
    TvxCallStatus GetOldExpression(QString &AValue) override;
    // The row's expression (index -1) or criteria cell takes the text; a
    // text the row rejects leaves it as it was and gives an error status.
    TvxCallStatus SetNewExpression(const QString &AValue) override;
    TvxCallStatus GetIsValid(bool &AValue) override;
    TvxCallStatus GetOwner(TvxSelectItem *&AValue) override;
    TvxCallStatus GetCompletionList(const QStringList *&AValue) override;
    TvxCallStatus GetConditionsType(TvxConditionsType &AValue) override;
    TvxCallStatus GetExpression(QString &AValue) override;
    TvxCallStatus GetExpressionField(TvxMetadataField *&AValue) override;
    TvxCallStatus GetExpressionObject(TvxMetadataObject *&AValue) override;
    TvxCallStatus GetExpressionIndex(int &AValue) override;

private:
    void OwnerDestroyed(QObject *ASender);
    TvxSelectItem *RequireOwner() const;

    int fExpressionIndex;
    TvxSelectItem *fOwner;
    int fLeft, fTop, fWidth, fHeight;
    QString fOldExpression;
    QStringList fCompletionList;
};
