/*
 * Builds and runs the settings dialog of the expression editor: check boxes, three drop-down
 * lists, a font button and a tab size box. The check boxes and lists hold their own state, so
 * their getters and setters go straight to the widgets, while the font and the last accepted tab
 * size are also kept in fields. The constructor creates every widget first, then lets Localize()
 * fill in the texts and list rows. The tab size is checked both when its box loses focus and when
 * OK is pressed, and a bad value keeps the dialog open.
 */
#include "editor/widgets/vxExpressionEditorSettingsView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/vxQBLocalizer.h"
#include "core/vxQBTexts.h"
#include "editor/vxTextHelpers.h"
#include "platform/Exception.h"
#include "widgets/vxDialogSizing.h"

QString TfrmExpressionEditorSettingsView::InvalidValueText()
{
    return VXQB_TEXT("TextEditor", "eesvInvalidValue", "Invalid value.");
}

TfrmExpressionEditorSettingsView::TfrmExpressionEditorSettingsView(QWidget *AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("frmExpressionEditorSettingsView"));
    auto *outer = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    outer->addLayout(grid);

    // The object name given here is the same as the member name; the two helpers further down
    // follow the same pattern for labels and lists.
    const auto check = [this](const char *AName) {
        auto *box = new QCheckBox(this);
        box->setObjectName(QString::fromLatin1(AName));
        return box;
    };
    cbAutoIndent = check("cbAutoIndent");
    cbAutoInsertParentesis = check("cbAutoInsertParentesis");
    cbCloseOnEscape = check("cbCloseOnEscape");
    cbWordWrap = check("cbWordWrap");
    // Kept for the language files; the dialog does not offer them.
    cbShowLeftPane = check("cbShowLeftPane");
    // The box is a child of the dialog but sits in no layout, so without hide() it would appear in
    // the top left corner once the dialog is shown.
    cbShowLeftPane->hide();
    cbAlwaysShowScrollBars = check("cbAlwaysShowScrollBars");
    cbAlwaysShowScrollBars->hide();
    // The row counter runs on through both loops: the four check boxes take rows 0 to 3 across
    // both columns, then the label and control pairs take rows 4 to 8.
    int row = 0;
    for (QCheckBox *box : {cbAutoIndent, cbAutoInsertParentesis, cbCloseOnEscape, cbWordWrap})
        grid->addWidget(box, row++, 0, 1, 2);

    const auto label = [this](const char *AName) {
        auto *l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(AName));
        return l;
    };
    const auto combo = [this](const char *AName) {
        auto *c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(AName));
        c->setMinimumWidth(229);
        return c;
    };
    lbCodeCompletion = label("lbCodeCompletion");
    cmbCodeCompletion = combo("cmbCodeCompletion");
    lbKeywordCasing = label("lbKeywordCasing");
    cmbKeywordCasing = combo("cmbKeywordCasing");
    lbHighlightParentheses = label("lbHighlightParentheses");
    cmbHighlightParentheses = combo("cmbHighlightParentheses");
    lbTextEditorFont = label("lbTextEditorFont");
    btnTextEditorFont = new QPushButton(this);
    btnTextEditorFont->setObjectName(QStringLiteral("btnTextEditorFont"));
    // Push buttons in a QDialog are auto-default, so a focused one would take over the Enter key.
    // Turning that off here and on Cancel leaves Enter to OK.
    btnTextEditorFont->setAutoDefault(false);
    lbTabSize = label("lbTabSize");
    tbTabSize = new QSpinBox(this);
    tbTabSize->setObjectName(QStringLiteral("tbTabSize"));
    // Any number may be typed; leaving the box checks it.
    tbTabSize->setRange(0, 999);
    tbTabSize->setValue(4);
    // The filter lets eventFilter() see the box's FocusOut before the box handles it.
    tbTabSize->installEventFilter(this);
    const QList<QPair<QLabel *, QWidget *>> rows = {{lbCodeCompletion, cmbCodeCompletion},
                                                    {lbKeywordCasing, cmbKeywordCasing},
                                                    {lbHighlightParentheses, cmbHighlightParentheses},
                                                    {lbTextEditorFont, btnTextEditorFont},
                                                    {lbTabSize, tbTabSize}};
    for (const auto &[l, control] : rows) {
        grid->addWidget(l, row, 0);
        // The tab size box keeps its natural width at the left; the other controls have no
        // alignment and fill the column.
        grid->addWidget(control, row, 1, control == tbTabSize ? Qt::AlignLeft : Qt::Alignment());
        l->setBuddy(control);
        ++row;
    }
    grid->setColumnStretch(1, 1);
    outer->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOk = new QPushButton(this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    outer->addLayout(buttons);
    vxKeepMinimum(btnOk, QSize(75, 25));
    vxKeepMinimum(btnCancel, QSize(75, 25));

    // accept() is virtual, so this connection reaches the override below, which can refuse to
    // close the dialog.
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnTextEditorFont, &QPushButton::clicked, this, [this] { ChooseFont(); });

    // Registration and the first Localize() come after all widgets exist, because Localize()
    // touches every one of them.
    TextEditorLocalizer()->RegisterLocalizeNotification(this, &TfrmExpressionEditorSettingsView::Localize);
    Localize();
    // Shows the initial font on the button, which has no text until then.
    SetTextEditorFont(fFont);
}

TfrmExpressionEditorSettingsView::~TfrmExpressionEditorSettingsView()
{
    // The localizer holds a pointer to this dialog, so the same object and method pair must be
    // withdrawn before the dialog goes away.
    TextEditorLocalizer()->UnregisterLocalizeNotification(this, &TfrmExpressionEditorSettingsView::Localize);
}

// Called once by the constructor and again through the localizer's notification, so it must be
// repeatable without losing the user's choices. The argument is not used.
void TfrmExpressionEditorSettingsView::Localize(QObject *)
{
    setWindowTitle(VXQB_TEXT("TextEditor", "eesvCaption", "Expression Editor Settings"));
    cbAutoIndent->setText(VXQB_TEXT("TextEditor", "eesvAutoIndent", "Auto indent"));
    cbAutoInsertParentesis->setText(
        VXQB_TEXT("TextEditor", "eesvAutoInsertParentesis", "Auto insert closing parenseses and quotes"));
    cbCloseOnEscape->setText(
        VXQB_TEXT("TextEditor", "eesvCloseOnEscape", "Close Expression Editor on Escape button press"));
    cbWordWrap->setText(VXQB_TEXT("TextEditor", "eesvWordWrap", "Word wrap"));
    cbShowLeftPane->setText(VXQB_TEXT("TextEditor", "eesvShowLeftPane", "Show left pane"));
    cbAlwaysShowScrollBars->setText(
        VXQB_TEXT("TextEditor", "eesvAlwaysShowScrollBars", "Always show scroll bars in editor"));
    lbCodeCompletion->setText(VXQB_TEXT("TextEditor", "eesvCodeCompletion", "Code completion"));
    lbKeywordCasing->setText(VXQB_TEXT("TextEditor", "eesvKeywordCasing", "Auto-complete keyword casing"));
    lbHighlightParentheses->setText(
        VXQB_TEXT("TextEditor", "eesvHighlightParentheses", "Highlight matching parentheses"));
    lbTextEditorFont->setText(VXQB_TEXT("TextEditor", "eesvTextEditorFont", "Text Editor font"));
    lbTabSize->setText(VXQB_TEXT("TextEditor", "eesvTabSize", "Tab size"));
    btnOk->setText(VXQB_TEXT("TextEditor", "eesvOk", "&OK"));
    btnCancel->setText(VXQB_TEXT("TextEditor", "eesvCancel", "&Cancel"));
    // Clearing a list drops its selection, so the row number is saved and put back: with row 2
    // chosen, the translated third item is selected again. A list without a selection, as on the
    // first call, gets row 0.
    const auto refill = [](QComboBox *ABox, const QStringList &AItems) {
        const int index = ABox->currentIndex();
        ABox->clear();
        ABox->addItems(AItems);
        ABox->setCurrentIndex(index < 0 && ABox->count() ? 0 : index);
    };
    refill(cmbCodeCompletion,
           {VXQB_TEXT("TextEditor", "eesvDisable", "Disable"), VXQB_TEXT("TextEditor", "eesvManual", "Manual"),
            VXQB_TEXT("TextEditor", "eesvAutomatic", "Automatic")});
    refill(cmbKeywordCasing, {VXQB_TEXT("TextEditor", "eesvLowercase", "Lowercase"),
                              VXQB_TEXT("TextEditor", "eesvUppercase", "Uppercase"),
                              VXQB_TEXT("TextEditor", "eesvCapitalized", "Capitalized")});
    refill(cmbHighlightParentheses, {VXQB_TEXT("TextEditor", "eesvNo", "No"),
                                     VXQB_TEXT("TextEditor", "eesvHighlightWithColor", "Highlight With Color"),
                                     VXQB_TEXT("TextEditor", "eesvHighlightWithOutline", "Highlight With Outline")});
    // New texts can need more room, so the dialog is fitted again after each change of language.
    vxFitDialog(this, QSize(439, 309), QSize(439, 309));
}

bool TfrmExpressionEditorSettingsView::AutoIndent() const
{
    return cbAutoIndent->isChecked();
}
void TfrmExpressionEditorSettingsView::SetAutoIndent(bool AValue)
{
    cbAutoIndent->setChecked(AValue);
}
bool TfrmExpressionEditorSettingsView::AutoInsertParentesis() const
{
    return cbAutoInsertParentesis->isChecked();
}
void TfrmExpressionEditorSettingsView::SetAutoInsertParentesis(bool AValue)
{
    cbAutoInsertParentesis->setChecked(AValue);
}
bool TfrmExpressionEditorSettingsView::CloseOnEscape() const
{
    return cbCloseOnEscape->isChecked();
}
void TfrmExpressionEditorSettingsView::SetCloseOnEscape(bool AValue)
{
    cbCloseOnEscape->setChecked(AValue);
}
bool TfrmExpressionEditorSettingsView::WordWrap() const
{
    return cbWordWrap->isChecked();
}
void TfrmExpressionEditorSettingsView::SetWordWrap(bool AValue)
{
    cbWordWrap->setChecked(AValue);
}

// Rows map to values in the order Localize() adds them, so both places must change together. No
// selection (index -1) reads as ccAutomatic, unlike the two getters below, which fall back to
// their first row.
TvxCodeCompletion TfrmExpressionEditorSettingsView::CodeCompletion() const
{
    switch (cmbCodeCompletion->currentIndex()) {
    case 0: return ccDisable;
    case 1: return ccManual;
    default: return ccAutomatic;
    }
}

void TfrmExpressionEditorSettingsView::SetCodeCompletion(TvxCodeCompletion AValue)
{
    // The enum's number is used directly as the row, so its values must follow the row order.
    // Anything outside 0 to 2 clears the selection: 3 gives index -1, which CodeCompletion() reads
    // as ccAutomatic.
    cmbCodeCompletion->setCurrentIndex(int(AValue) >= 0 && int(AValue) <= 2 ? int(AValue) : -1);
}

// The default branch covers both row 0 and no selection, so a value the setter could not place
// reads back as akcLowercase.
TvxAutocompletedKeywordsCasing TfrmExpressionEditorSettingsView::AutoCompleteKeywordCasing() const
{
    switch (cmbKeywordCasing->currentIndex()) {
    case 1: return akcUppercase;
    case 2: return akcCapitalized;
    default: return akcLowercase;
    }
}

void TfrmExpressionEditorSettingsView::SetAutoCompleteKeywordCasing(TvxAutocompletedKeywordsCasing AValue)
{
    cmbKeywordCasing->setCurrentIndex(int(AValue) >= 0 && int(AValue) <= 2 ? int(AValue) : -1);
}

// As with the casing, row 0 and no selection share the default branch and give phNoHighlight.
TvxParenthesesHighlighting TfrmExpressionEditorSettingsView::HighlightMatchingParenthes() const
{
    switch (cmbHighlightParentheses->currentIndex()) {
    case 1: return phHighlightWithColor;
    case 2: return phHighlightWithOutline;
    default: return phNoHighlight;
    }
}

void TfrmExpressionEditorSettingsView::SetHighlightMatchingParenthes(TvxParenthesesHighlighting AValue)
{
    cmbHighlightParentheses->setCurrentIndex(int(AValue) >= 0 && int(AValue) <= 2 ? int(AValue) : -1);
}

// Keeps the font and previews it on the button, in its own typeface and with a caption such as
// "Courier New (9)".
void TfrmExpressionEditorSettingsView::SetTextEditorFont(const vxplatform::TFont &AValue)
{
    fFont = AValue;
    QFont font(AValue.Name());
    // QFont accepts only point sizes above zero; otherwise the preview keeps the default size,
    // though the caption still shows the stored number.
    if (AValue.Size() > 0)
        font.setPointSize(AValue.Size());
    btnTextEditorFont->setFont(font);
    btnTextEditorFont->setText(QStringLiteral("%1 (%2)").arg(AValue.Name()).arg(AValue.Size()));
    // The caption's width depends on the font, so the dialog is fitted again.
    vxFitDialog(this, QSize(439, 309), QSize(439, 309));
}

// Accepts 1 to 25. The check comes first, so a value such as 26 throws and leaves both the field
// and the box as they were.
void TfrmExpressionEditorSettingsView::SetTabSize(int AValue)
{
    if (AValue < 1 || AValue > 25)
        throw vxplatform::Exception(InvalidValueText());
    fTabSize = AValue;
    tbTabSize->setValue(AValue);
}

// Checks the text in the box and stores it in fTabSize only when it lies in 1 to 25. It reports a
// failure itself, so callers only have to react to the result.
bool TfrmExpressionEditorSettingsView::ValidateTabSize()
{
    bool ok = false;
    // The text is read instead of value(), since an emptied box has no number of its own to give.
    // Text that is no number counts as 0 and fails the range check; "12" is stored, while "30"
    // fits the box's range of 0 to 999 but is rejected here.
    int value = tbTabSize->cleanText().trimmed().toInt(&ok);
    if (!ok)
        value = 0;
    if (value >= 1 && value <= 25) {
        fTabSize = value;
        return true;
    }
    ReportError(InvalidValueText());
    return false;
}

void TfrmExpressionEditorSettingsView::ReportError(const QString &AMessage)
{
    // A handler set in OnError replaces the modal message box completely.
    if (OnError) {
        OnError(AMessage);
        return;
    }
    QMessageBox box(QMessageBox::Critical, windowTitle(), AMessage, QMessageBox::Ok, this);
    box.exec();
}

// Works on a copy, so cancelling either way of choosing leaves fFont and the button unchanged.
void TfrmExpressionEditorSettingsView::ChooseFont()
{
    vxplatform::TFont chosen = fFont;
    if (OnChooseFont) {
        if (!OnChooseFont(chosen))
            return;
    } else {
        bool ok = false;
        const QFont picked = QFontDialog::getFont(&ok, btnTextEditorFont->font(), this);
        if (!ok)
            return;
        // Only the family and size are taken from the picked font. pointSize() is -1 for a font
        // sized in pixels, and then the current size stays.
        chosen.SetName(picked.family());
        chosen.SetSize(picked.pointSize() > 0 ? picked.pointSize() : fFont.Size());
    }
    SetTextEditorFont(chosen);
}

bool TfrmExpressionEditorSettingsView::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // ValidateTabSize() stores a good value; after a bad one the box goes back to the last
    // accepted size. With 4 accepted, typing 40 and leaving the box shows the message and restores
    // 4.
    if (AWatched == tbTabSize && AEvent->type() == QEvent::FocusOut) {
        // The box keeps the focus until it holds a valid value.
        if (!ValidateTabSize())
            tbTabSize->setValue(fTabSize);
    }
    // The event is passed on in both cases, so the box still does its own focus-out work.
    return QDialog::eventFilter(AWatched, AEvent);
}

// Enter can trigger OK while the tab size box still has the focus, so no FocusOut has checked the
// text yet. On failure the dialog stays open with the box focused and its text selected, ready to
// be overtyped.
void TfrmExpressionEditorSettingsView::accept()
{
    if (!ValidateTabSize()) {
        tbTabSize->setFocus();
        tbTabSize->selectAll();
        return;
    }
    QDialog::accept();
}
