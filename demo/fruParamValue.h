#pragma once
// One row of the query parameters dialog: a parameter's "Apply" box, its
// name, the type of its value, an editor of that type, and under them the
// conditions of the query that use the parameter.
//
// The value editors (TParamEditorBase and its four subclasses) each own one
// control. The last type entry, "Expression" ("Values list" for a parameter
// used as "x IN (:p)"), takes SQL text that stands in place of the
// parameter; every other type gives a value that is bound as a parameter.

#include <QFrame>
#include <QHash>
#include <QList>
#include <QVariant>

#include <functional>
#include <memory>

#include "platform/FieldTypes.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QSpacerItem;
class QWidget;
class TfrParamValue;
class TvxParameterValue;
class TvxParametersGroup;

class TParamEditorBase
{
public:
    virtual ~TParamEditorBase();
    TParamEditorBase(const TParamEditorBase &) = delete;
    TParamEditorBase &operator=(const TParamEditorBase &) = delete;

    // The editor for a type: integer, Boolean and date-time editors for
    // those types, a text editor for every other one (the expression too).
    static std::unique_ptr<TParamEditorBase> CreateByType(vxplatform::TFieldType ADataType, TfrParamValue *AParent);

    QWidget *Control() const { return fControl; }
    QVariant Value() const { return GetValue(); }
    void SetValue(const QVariant &AValue) { DoSetValue(AValue); }
    // Empties the control without change events.
    void ClearValue();
    // The control holds a value of its type (a text that is no whole number
    // in the integer editor does not).
    virtual bool HasValidInput() const { return true; }

protected:
    explicit TParamEditorBase(TfrParamValue *AParent) : fParent(AParent) {}
    // Called by the subclass's constructor: the control starts empty.
    void Init()
    {
        CreateControl();
        ClearValue();
    }

    virtual QVariant GetValue() const = 0;
    virtual void DoSetValue(const QVariant &AValue) = 0;
    virtual void CreateControl() = 0;
    virtual void ClearControl() = 0;
    // The control's change notifications come here.
    void Changed();

    QWidget *fControl = nullptr;
    TfrParamValue *fParent;
    bool fPreventChangedEvent = false;
};

class TStringParamEditor : public TParamEditorBase
{
public:
    explicit TStringParamEditor(TfrParamValue *AParent) : TParamEditorBase(AParent) { Init(); }

protected:
    QVariant GetValue() const override;
    void DoSetValue(const QVariant &AValue) override;
    void CreateControl() override;
    void ClearControl() override;
};

class TIntParamEditor : public TParamEditorBase
{
public:
    explicit TIntParamEditor(TfrParamValue *AParent) : TParamEditorBase(AParent) { Init(); }
    bool HasValidInput() const override;

protected:
    QVariant GetValue() const override;
    void DoSetValue(const QVariant &AValue) override;
    void CreateControl() override;
    void ClearControl() override;
};

class TDateParamEditor : public TParamEditorBase
{
public:
    explicit TDateParamEditor(TfrParamValue *AParent) : TParamEditorBase(AParent) { Init(); }

protected:
    QVariant GetValue() const override;
    void DoSetValue(const QVariant &AValue) override;
    void CreateControl() override;
    void ClearControl() override;
};

class TBoolParamEditor : public TParamEditorBase
{
public:
    explicit TBoolParamEditor(TfrParamValue *AParent) : TParamEditorBase(AParent) { Init(); }

protected:
    QVariant GetValue() const override;
    void DoSetValue(const QVariant &AValue) override;
    void CreateControl() override;
    void ClearControl() override;
};

using TParamValueChangedEvent =
    std::function<void(TvxParameterValue *AParam, const QVariant &AValue, bool AIsExpression)>;
using TParamTypeChangedEvent = std::function<void(TvxParameterValue *AParam, vxplatform::TFieldType AType)>;
using TParamEnabledChangedEvent = std::function<void(TvxParameterValue *AParam, bool AEnabled)>;

class TfrParamValue : public QFrame
{
    Q_OBJECT
public:
    // AGroups: the groups (conditions) that use the parameter; ACanUseList:
    // the parameter may take a list of values.
    TfrParamValue(QWidget *AOwner, TvxParameterValue *AParam, const QList<TvxParametersGroup *> &AGroups,
                  bool ACanUseList);
    ~TfrParamValue() override;

    TvxParameterValue *Param() const { return fParam; }
    const QList<TvxParametersGroup *> &Groups() const { return fGroups; }
    TParamEditorBase *Editor() const { return fEditor.get(); }
    vxplatform::TFieldType GetType() const { return fType; }
    void SetType(vxplatform::TFieldType AType);
    void SetValue(const QVariant &AValue);
    // Ticks or unticks "Apply" (running its click rule when that changes).
    void SetApply(bool AValue);
    void SetGroupEnabled(TvxParametersGroup *AGroup, bool AEnabled);
    // The group's condition label, or nil.
    QLabel *GroupLabel(TvxParametersGroup *AGroup) const { return fGroupToExpression.value(AGroup); }
    // With the expression type, the editor's text becomes the parameter's
    // value expression (EvxInvalidParameterValueExpression for a text that
    // is no SQL expression).
    void SetExpression();
    // The widths of the first three columns (the header row uses the same).
    void SetColumnWidths(int AApply, int AName, int AType);
    // Localizes the type list.
    void Localize();

    TParamValueChangedEvent OnValueChanged;
    TParamTypeChangedEvent OnTypeChanged;
    TParamEnabledChangedEvent OnEnabledChanged;

    QWidget *pnlTop = nullptr;
    QCheckBox *cbApply = nullptr;
    QLabel *lbName = nullptr;
    QComboBox *cbType = nullptr;
    QWidget *pnlValue = nullptr;
    QWidget *pnlExpressions = nullptr;

private:
    friend class TParamEditorBase;
    void EditorChanged();
    void TypeListChanged();
    void ApplyClicked();

    TvxParameterValue *fParam;
    QList<TvxParametersGroup *> fGroups;
    std::unique_ptr<TParamEditorBase> fEditor;
    vxplatform::TFieldType fType = vxplatform::ftUnknown;
    QHash<TvxParametersGroup *, QLabel *> fGroupToExpression;
    QSpacerItem *fIndent = nullptr;
    bool fCanUseList = false;
    bool fFilling = false;
};
