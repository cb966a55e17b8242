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

// Registers the glyphs of the window (VXQBLIST*, CRITERIABUILDER_CLEAR_FILTER); once.
void vxRegisterListPopupGlyphs();

using TvxListPopupFactory = std::function<IvxListPopupForm *(QWidget *AOwner, const TvxListPopupParams &AParams)>;
TvxListPopupFactory &vxListPopupFactory();

// ---------------------------------------------------------------------------
// The value-list window.
//
// A borderless pop-up with the entries of a list value in a grid (the last
// row is the input row), an editor above it (an edit box, or a date and time
// picker for date and time columns) and buttons to add, replace, sort,
// select, copy, cut, paste and clear, a lookup button and OK and Cancel.
// Entries are typed and pasted in the display formats and kept as value
// texts in the SQL literal formats; every typed, added or pasted text is
// checked against the column's kind first. Pasting splits a list at line
// breaks, tabs, then commas (quotes hold a part together) and asks when a
// comma-separated text could as well be one value.

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QWidget>

class TvxDateTimePicker;
class TvxLookupForm;
class QAction;

// The dialogs of the window: sized and placed by the caller, Escape cancels.
class TvxListPopupDialog : public QDialog
{
    Q_OBJECT

public:
    TvxListPopupDialog(QWidget *AOwner, const QPoint &APosition, int AWidth, int AHeight, const QString &ACaption);

protected:
    QLabel *NewTextLabel(const QString &AText);
    // Grows the dialog to what its layout needs.
    void FitToLayout();
};

enum TvxPasteValuesDialogResult { rOneValue, rXValues, rCancel };

class TvxPasteValuesDialog : public TvxListPopupDialog
{
    Q_OBJECT

public:
    TvxPasteValuesDialog(QWidget *AOwner, const QPoint &APosition, int AWidth, int AHeight, const QString &ACaption,
                         const QStringList &AParts);
    TvxPasteValuesDialogResult Result() const { return fResult; }
    QPushButton *AddOneValueButton() const { return fAddOneValueButton; }
    QPushButton *AddXValuesButton() const { return fAddXValuesButton; }
    QPushButton *CancelButton() const { return fCancelButton; }
    QLabel *ValuesLabel() const { return fValuesLabel; }

private:
    QPushButton *fAddOneValueButton, *fAddXValuesButton, *fCancelButton;
    QLabel *fValuesLabel;
    TvxPasteValuesDialogResult fResult = rCancel;
};

class TvxInvalidValuesDialog : public TvxListPopupDialog
{
    Q_OBJECT

public:
    TvxInvalidValuesDialog(QWidget *AOwner, const QPoint &APosition, int AWidth, int AHeight, const QString &ACaption,
                           const QString &AText);
    QLabel *TextLabel() const { return fInvalidValuesLabel; }

private:
    QLabel *fInvalidValuesLabel;
    QPushButton *fOkButton;
};

class TvxClearInvalidValuesDialog : public TvxListPopupDialog
{
    Q_OBJECT

public:
    TvxClearInvalidValuesDialog(QWidget *AOwner, const QPoint &APosition, int AWidth, int AHeight,
                                const QString &ACaption, const QString &AText);
    QLabel *TextLabel() const { return fClearInvalidValuesLabel; }
    QPushButton *OkButton() const { return fOkButton; }
    QPushButton *CancelButton() const { return fCancelButton; }

private:
    QLabel *fClearInvalidValuesLabel;
    QPushButton *fOkButton, *fCancelButton;
};

class TListPopupForm : public QWidget, public IvxListPopupForm
{
    Q_OBJECT

public:
    // AWithLookup false: no lookup button.
    TListPopupForm(QWidget *AOwner, const TvxListPopupParams &AParams, bool AWithLookup = true);
    ~TListPopupForm() override;

    QString ResultString() const override;
    bool IsVisible() const override { return isVisible(); }
    void Close() override { close(); }
    const QString &SelectedString() const { return fSelectedValue; }
    const QStringList &Values() const { return fValues; }
    TvxKindOfType ValueKind() const { return fValueKind; }

    // At AGlobal, kept whole on the screen (above AGlobal when there is no room below).
    void ShowAt(const QPoint &AGlobal);
    void AllPopupsFocusLost();
    void CancelList();

    // --- the controls
    QLineEdit *Edit() const { return fEdit; }
    TvxDateTimePicker *DateTimePicker() const { return fPicker; }
    QTableWidget *Grid() const { return fGrid; }
    QToolButton *OpenLookupButton() const { return fOpenLookup; }
    QToolButton *AddButton() const { return fAdd; }
    QToolButton *ReplaceButton() const { return fReplace; }
    QPushButton *OkButton() const { return fOk; }
    QPushButton *CancelButton() const { return fCancel; }
    QAction *SelectAllAction() const { return fActSelectAll; }
    QAction *ClearAction() const { return fActClear; }
    QAction *CopyAction() const { return fActCopy; }
    QAction *CutAction() const { return fActCut; }
    QAction *PasteAction() const { return fActPaste; }
    QAction *SortIncAction() const { return fActSortInc; }
    QAction *SortDecAction() const { return fActSortDec; }
    TvxLookupForm *LookupForm() const;

    // --- the operations the buttons and keys run
    void SelectRow(int AIndex);
    void EditorEnter();
    void AddButtonClick();
    void ReplaceButtonClick();
    void DeleteSelectedValues();
    void SelectAllValues();
    void Sort(bool AAscending);
    void CopyValues();
    void CutValues();
    void PasteFromClipboard();
    void OpenLookupButtonClick();
    void UpdateActions();

    // --- value rules
    // A stored value text (SQL literal formats) fits the kind; AMessage the reason when not.
    bool ValidateStoredValue(const QString &AValue, QString *AMessage = nullptr) const;
    // A typed or pasted text reads as a value of the kind.
    bool ValidateUserValue(const QString &AText, QString *AMessage = nullptr) const;
    // Typed or pasted text to a stored value text; call after ValidateUserValue.
    QString UserTextToValue(const QString &AText) const;
    QString ValueToUiText(const QString &AValue) const;
    QString GetEditorValue() const;
    void ShowValueInEditor(const QString &AValue);

    enum TSeparator { sepLineBreak, sepTab, sepComma };
    // Splits pasted text at line breaks, else tabs, else commas; quoted text stays whole.
    static QStringList SplitPastedText(const QString &AText, TSeparator *ASeparator = nullptr);
    static QString TrimAndUnquote(const QString &APart);
    // The values sorted ascending by the rules of AKind.
    static QStringList SortedValues(const QStringList &AValues, TvxKindOfType AKind, bool AAscending);
    // The copy text of the displayed texts of the rows.
    static QString CopyText(const QStringList &ATexts);
    // Puts text on the clipboard: true when it took it. Replaceable for tests.
    static std::function<bool(const QString &AText)> &ClipboardSetter();
    // The clipboard's text. Replaceable for tests.
    static std::function<QString()> &ClipboardGetter();
    QString FieldTypeName() const;

protected:
    void showEvent(QShowEvent *AEvent) override;
    void hideEvent(QHideEvent *AEvent) override;
    void paintEvent(QPaintEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;
    bool event(QEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void Localize();
    // While shown, the window follows a change of language.
    void LanguageChanged(QObject *ASender);
    void SetFollowsLanguage(bool AValue);
    void RefreshGrid();
    void AdjustColumns();
    void SetSelectedRow(int AIndex);
    void InsertValue(int AIndex, const QString &AValue);
    void ReplaceValue(int AIndex, const QString &AValue);
    void DeleteValue(int AIndex);
    int IndexOfValue(const QString &AValue) const { return fValues.indexOf(AValue); }
    void ShowEditorError(const QString &AMessage);
    void PasteOneValue(const QString &AText);
    void PasteEachValue(const QStringList &AParts);
    void SyncLookupValue();
    void LookupValueChanged();
    void LookupSelectValue();
    void ShowInvalidStoredValuesQuestion();
    int RunDialog(QDialog *ADialog);
    bool HandleKey(QObject *AWatched, QKeyEvent *AKey);
    QPoint DialogPosition() const;
    QString PreviewText(const QStringList &AParts) const;
    bool ParseUserFloat(const QString &AText, double &AValue) const;
    bool ParseUserDateTime(const QString &AText, QDateTime &AValue, TvxKindOfType AKind) const;
    bool IsEditBoxKind() const { return fEdit != nullptr; }
    int InputRow() const { return static_cast<int>(fValues.size()); }

    TvxListPopupParams fParams;
    QStringList fValues;
    TvxKindOfType fValueKind;
    bool fInvalidValues = false;
    int fSelectedRow = 0;
    QString fSelectedValue;
    bool fClosing = false;
    int fInDialog = 0;
    bool fShownOnce = false;
    bool fFollowsLanguage = false;
    QPointer<TvxLookupForm> fLookupForm;

    QLineEdit *fEdit = nullptr;
    TvxDateTimePicker *fPicker = nullptr;
    QToolButton *fOpenLookup, *fAdd, *fReplace;
    QTableWidget *fGrid;
    QToolButton *fSortInc, *fSortDec, *fSelectAll, *fCopy, *fCut, *fPaste, *fClear;
    QPushButton *fOk, *fCancel;
    QAction *fActSelectAll, *fActClear, *fActCopy, *fActCut, *fActPaste, *fActSortInc, *fActSortDec;
};
