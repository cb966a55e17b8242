// The parameters a host's expression builder gets.

#include "model/vxExpressionBuilderParams.h"

#include "core/vxQBTexts.h"
#include "metadata/vxMetadataObjects.h"
#include "model/vxDatasource.h"
#include "platform/Exception.h"

#include <functional>

namespace {

// Runs AAction and turns whatever it throws into a failed status with a text. Output values that
// the action had not yet assigned keep what the caller put in them.
TvxCallStatus Guarded(const std::function<void()> &AAction)
{
    TvxCallStatus status;
    try {
        AAction();
    } catch (const std::exception &e) {
        status.Ok = false;
        // The platform's exceptions carry their message as a QString; for other standard ones
        // what() is read as UTF-8.
        auto *own = dynamic_cast<const vxplatform::Exception *>(&e);
        status.Error = own ? own->Message() : QString::fromUtf8(e.what());
    } catch (...) {
        status.Ok = false;
        status.Error = VXQB_MSG("vxQBUnknownError", "Unknown error");
    }
    return status;
}

} // namespace

TvxExpressionBuilderParams::TvxExpressionBuilderParams(TvxQueryBuilderCore *, TvxSelectItem *AOwner,
                                                       int AExpressionIndex, int ALeft, int ATop, int AWidth,
                                                       int AHeight, const QString &AExpression,
                                                       const QStringList &ACompletionList)
    : fExpressionIndex(AExpressionIndex), fOwner(AOwner), fLeft(ALeft), fTop(ATop), fWidth(AWidth),
      fHeight(AHeight), fOldExpression(AExpression), fCompletionList(ACompletionList)
{
    // The row may be destroyed while the host still holds this object, so its destruction is
    // watched. A null owner is accepted and makes the object invalid from the start.
    if (fOwner)
        fOwner->OnDestroyEvent()->AddHandler(vxMethod<&TvxExpressionBuilderParams::OwnerDestroyed>(this));
}

TvxExpressionBuilderParams::~TvxExpressionBuilderParams()
{
    // Without this a surviving row would later call a handler on a freed object.
    if (fOwner)
        fOwner->OnDestroyEvent()->RemoveHandler(vxMethod<&TvxExpressionBuilderParams::OwnerDestroyed>(this));
}

void TvxExpressionBuilderParams::OwnerDestroyed(QObject *)
{
    if (fOwner)
        fOwner->OnDestroyEvent()->RemoveHandler(vxMethod<&TvxExpressionBuilderParams::OwnerDestroyed>(this));
    // From here on GetIsValid answers false, RequireOwner throws, and the destructor has nothing
    // left to unsubscribe from.
    fOwner = nullptr;
}

TvxSelectItem *TvxExpressionBuilderParams::RequireOwner() const
{
    if (!fOwner)
        throw vxplatform::Exception(VXQB_MSG("vxQBExpressionBuilderParamsInvalid",
                                             "This TvxExpressionBuilderParams object is not valid."));
    return fOwner;
}

// The bounds are those given at construction, so they can be read even after the row has gone.
TvxCallStatus TvxExpressionBuilderParams::GetLeft(int &AValue)
{
    AValue = fLeft;
    return {};
}

TvxCallStatus TvxExpressionBuilderParams::GetTop(int &AValue)
{
    AValue = fTop;
    return {};
}

TvxCallStatus TvxExpressionBuilderParams::GetWidth(int &AValue)
{
    AValue = fWidth;
    return {};
}

TvxCallStatus TvxExpressionBuilderParams::GetHeight(int &AValue)
{
    AValue = fHeight;
    return {};
}

// The text as it was when the request was made; GetExpression reads the row's present text
// instead.
TvxCallStatus TvxExpressionBuilderParams::GetOldExpression(QString &AValue)
{
    AValue = fOldExpression;
    return {};
}

TvxCallStatus TvxExpressionBuilderParams::SetNewExpression(const QString &AValue)
{
    return Guarded([&] {
        TvxSelectItem *owner = RequireOwner();
        // A negative index means the expression cell; 0 writes the first criteria column.
        if (fExpressionIndex < 0)
            owner->SetExpressionStringUI(AValue);
        else
            owner->SetConditionString(fExpressionIndex, AValue);
        // Reached only when the row took the text, since an exception above skips it. The row may
        // have no list, or the list no grid.
        if (IvxSelectListControl *grid = owner->SelectList() ? owner->SelectList()->ISelectListControl() : nullptr)
            grid->FocusForEditing();
    });
}

TvxCallStatus TvxExpressionBuilderParams::GetIsValid(bool &AValue)
{
    AValue = fOwner != nullptr;
    return {};
}

// Gives null with an Ok status once the row has gone, unlike the getters that go through
// RequireOwner and fail.
TvxCallStatus TvxExpressionBuilderParams::GetOwner(TvxSelectItem *&AValue)
{
    AValue = fOwner;
    return {};
}

TvxCallStatus TvxExpressionBuilderParams::GetCompletionList(const QStringList *&AValue)
{
    // Points into this object, so the host must not use the list after releasing its last
    // reference.
    AValue = &fCompletionList;
    return {};
}

TvxCallStatus TvxExpressionBuilderParams::GetConditionsType(TvxConditionsType &AValue)
{
    return Guarded([&] {
        // The expression cell answers ctNone without needing the row; a criteria cell whose row
        // has gone gives an error.
        if (fExpressionIndex < 0) {
            AValue = ctNone;
            return;
        }
        const TvxConditionsType type = RequireOwner()->ConditionsType();
        AValue = type == ctWhere || type == ctHaving ? type : ctNone;
    });
}

TvxCallStatus TvxExpressionBuilderParams::GetExpression(QString &AValue)
{
    return Guarded([&] { AValue = RequireOwner()->ExpressionString(); });
}

TvxCallStatus TvxExpressionBuilderParams::GetExpressionField(TvxMetadataField *&AValue)
{
    return Guarded([&] { AValue = RequireOwner()->ExpressionField(); });
}

TvxCallStatus TvxExpressionBuilderParams::GetExpressionObject(TvxMetadataObject *&AValue)
{
    return Guarded([&] {
        TvxDatasource *datasource = RequireOwner()->ExpressionDatasource();
        // An expression without a data source is no error: the object is null and the status Ok.
        AValue = datasource ? datasource->MetadataObject() : nullptr;
    });
}

TvxCallStatus TvxExpressionBuilderParams::GetExpressionIndex(int &AValue)
{
    AValue = fExpressionIndex;
    return {};
}
