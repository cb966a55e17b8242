#pragma once
// The expression editor's settings dialog: the hosted editor's indenting,
// pairs, Escape, word wrap, completion, keyword casing, parenthesis
// highlighting, font and tab size. The controller copies the values in
// before it shows the dialog and out again on OK.
//
// The tab size is checked when its box loses the focus and on OK: a value
// outside 1 to 25 reports "Invalid value." (OnError, else a message box)
// and the stored value stays.

#include <QDialog>

#include <functional>

#include "editor/vxSqlTextEditorOptions.h"
#include "editor/vxTextEditorOptions.h"
#include "platform/Graphics.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

class TfrmExpressionEditorSettingsView : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmExpressionEditorSettingsView(QWidget *AParent = nullptr);
    ~TfrmExpressionEditorSettingsView() override;

    bool AutoIndent() const;
    void SetAutoIndent(bool AValue);
    bool AutoInsertParentesis() const;
    void SetAutoInsertParentesis(bool AValue);
    bool CloseOnEscape() const;
    void SetCloseOnEscape(bool AValue);
    bool WordWrap() const;
    void SetWordWrap(bool AValue);
    TvxCodeCompletion CodeCompletion() const;
    void SetCodeCompletion(TvxCodeCompletion AValue);
    TvxAutocompletedKeywordsCasing AutoCompleteKeywordCasing() const;
    void SetAutoCompleteKeywordCasing(TvxAutocompletedKeywordsCasing AValue);
    TvxParenthesesHighlighting HighlightMatchingParenthes() const;
    void SetHighlightMatchingParenthes(TvxParenthesesHighlighting AValue);
    vxplatform::TFont TextEditorFont() const { return fFont; }
    // Shows the font on the button: "Courier New (9)".
    void SetTextEditorFont(const vxplatform::TFont &AValue);
    int TabSize() const { return fTabSize; }
    // Raises "Invalid value." outside 1 to 25.
    void SetTabSize(int AValue);
    // Reads the tab-size box (0 when it holds no number): 1 to 25 is stored,
    // anything else reported; false then.
    bool ValidateTabSize();

    // Reports an invalid value; a message box when not set.
    std::function<void(const QString &AMessage)> OnError;
    // Asks for a font; the platform's font dialog when not set. False: no change.
    std::function<bool(vxplatform::TFont &AFont)> OnChooseFont;

    QPushButton *FontButton() const { return btnTextEditorFont; }
    QSpinBox *TabSizeEdit() const { return tbTabSize; }
    void Localize(QObject *ASender = nullptr);
    static QString InvalidValueText();

    // Closes with OK unless the tab size is invalid.
    void accept() override;

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void ReportError(const QString &AMessage);
    void ChooseFont();

    QCheckBox *cbAutoIndent = nullptr;
    QCheckBox *cbAutoInsertParentesis = nullptr;
    QCheckBox *cbCloseOnEscape = nullptr;
    QCheckBox *cbWordWrap = nullptr;
    QCheckBox *cbShowLeftPane = nullptr;
    QCheckBox *cbAlwaysShowScrollBars = nullptr;
    QLabel *lbCodeCompletion = nullptr;
    QLabel *lbKeywordCasing = nullptr;
    QLabel *lbHighlightParentheses = nullptr;
    QLabel *lbTextEditorFont = nullptr;
    QLabel *lbTabSize = nullptr;
    QPushButton *btnTextEditorFont = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
    QComboBox *cmbCodeCompletion = nullptr;
    QComboBox *cmbKeywordCasing = nullptr;
    QComboBox *cmbHighlightParentheses = nullptr;
    QSpinBox *tbTabSize = nullptr;
    vxplatform::TFont fFont{QStringLiteral("Courier New"), 9};
    int fTabSize = 4;
};
