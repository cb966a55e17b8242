/*
 * Builds a dialog of check boxes and indent spin boxes, grouped by the clauses of a SELECT, and
 * moves their values to and from the format in SelectFormat. The show event runs LoadFormat and
 * the hide event runs SaveFormat; fLoaded pairs the two, so a hide without a load writes nothing.
 * WHERE and HAVING share LoadCondition and SaveCondition, which turn one three-valued setting into
 * two dependent check boxes. The click handlers keep that dependency and are also called by hand
 * after a setChecked from code, because setChecked does not emit clicked.
 */
#include "demo/fuSQLBuilderOptions.h"

#include "core/vxQBTexts.h"
#include "core/vxSQLBuilder.h"
#include "demo/fuZKDForms.h"
#include "model/vxQueryBuilderOptions.h"
#include "widgets/vxQBLocalizerForm.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The grid is created with the box as its parent and so becomes the box's layout, which is where
// NewCheck and NewIndent find it again. AParent owns the box.
QGroupBox *NewSection(QWidget *AParent, QVBoxLayout *ALayout, const QString &AName)
{
    auto *box = new QGroupBox(AParent);
    box->setObjectName(AName);
    new QGridLayout(box);
    ALayout->addWidget(box);
    return box;
}

// Expects a box made by NewSection: the unchecked cast below is valid only because that box's
// layout is a QGridLayout.
QCheckBox *NewCheck(QGroupBox *ABox, const QString &AName)
{
    auto *check = new QCheckBox(ABox);
    check->setObjectName(AName);
    auto *grid = static_cast<QGridLayout *>(ABox->layout());
    // rowCount() lies past the last used row, so rows appear in the order of the calls. The check
    // spans the three columns that NewIndent uses (label, edit, stretch), so a long text is not
    // confined to the label column.
    grid->addWidget(check, grid->rowCount(), 0, 1, 3);
    return check;
}

// Returns the edit and hands the label back through ALabel, since the condition sections enable
// and disable both together.
QSpinBox *NewIndent(QGroupBox *ABox, const QString &AName, QLabel *&ALabel, const QString &ALabelName)
{
    ALabel = new QLabel(ABox);
    ALabel->setObjectName(ALabelName);
    auto *edit = new QSpinBox(ABox);
    edit->setObjectName(AName);
    // A spin box limits what it is given to its range. An indent of 120 in the format would show
    // as 100, and SaveFormat would then store 100.
    edit->setRange(0, 100);
    ALabel->setBuddy(edit);
    auto *grid = static_cast<QGridLayout *>(ABox->layout());
    // Taken once for both widgets: adding the label makes the grid longer, so a second rowCount()
    // would put the edit one row below its label.
    const int row = grid->rowCount();
    grid->addWidget(ALabel, row, 0);
    grid->addWidget(edit, row, 1);
    // The empty third column takes the spare width, which keeps the label and the edit together at
    // the leading side.
    grid->setColumnStretch(2, 1);
    return edit;
}

} // namespace

TfmSQLBuilderOptions::TfmSQLBuilderOptions(QWidget *AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("fmSQLBuilderOptions"));
    // These flags replace the dialog's default set, so the title, system menu and close button
    // have to be named along with the fixed-size hint.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *layout = new QVBoxLayout(this);

    gbCommon = NewSection(this, layout, QStringLiteral("gbCommon"));
    checkPartsFromNewLines = NewCheck(gbCommon, QStringLiteral("checkPartsFromNewLines"));
    checkNewLineAfterKeywords = NewCheck(gbCommon, QStringLiteral("checkNewLineAfterKeywords"));
    editGlobalIndent = NewIndent(gbCommon, QStringLiteral("editGlobalIndent"), lblGlobalIndent,
                                 QStringLiteral("lblGlobalIndent"));
    editPartIndent = NewIndent(gbCommon, QStringLiteral("editPartIndent"), lblPartIndent, QStringLiteral("lblPartIndent"));

    gbSelect = NewSection(this, layout, QStringLiteral("gbSelect"));
    checkNewLineAfterSelectItem = NewCheck(gbSelect, QStringLiteral("checkNewLineAfterSelectItem"));

    gbFrom = NewSection(this, layout, QStringLiteral("gbFrom"));
    checkNewLineAfterDatasource = NewCheck(gbFrom, QStringLiteral("checkNewLineAfterDatasource"));
    checkNewLineAfterJoin = NewCheck(gbFrom, QStringLiteral("checkNewLineAfterJoin"));

    gbWhere = NewSection(this, layout, QStringLiteral("gbWhere"));
    checkNewLineWhereTop = NewCheck(gbWhere, QStringLiteral("checkNewLineWhereTop"));
    checkNewLineWhereRest = NewCheck(gbWhere, QStringLiteral("checkNewLineWhereRest"));
    editWhereIndent = NewIndent(gbWhere, QStringLiteral("editWhereIndent"), lblWhereIndent,
                                QStringLiteral("lblWhereIndent"));

    gbGroupBy = NewSection(this, layout, QStringLiteral("gbGroupBy"));
    checkNewLineAfterGroupItem = NewCheck(gbGroupBy, QStringLiteral("checkNewLineAfterGroupItem"));

    gbHaving = NewSection(this, layout, QStringLiteral("gbHaving"));
    checkNewLineHavingTop = NewCheck(gbHaving, QStringLiteral("checkNewLineHavingTop"));
    checkNewLineHavingRest = NewCheck(gbHaving, QStringLiteral("checkNewLineHavingRest"));
    editHavingIndent = NewIndent(gbHaving, QStringLiteral("editHavingIndent"), lblHavingIndent,
                                 QStringLiteral("lblHavingIndent"));

    gbOrderBy = NewSection(this, layout, QStringLiteral("gbOrderBy"));
    checkNewLineAfterOrderItem = NewCheck(gbOrderBy, QStringLiteral("checkNewLineAfterOrderItem"));

    bOk = zkddemo::NewButton(this, QStringLiteral("bOk"));
    bOk->setDefault(true);
    bCancel = zkddemo::NewButton(this, QStringLiteral("bCancel"));
    layout->addStretch(1);
    layout->addWidget(zkddemo::NewButtonRow(this, QStringLiteral("pButtons"), {}, {bOk, bCancel}));

    connect(bOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
    // These follow clicked, which reports the person's clicks but not setChecked. LoadCondition
    // therefore has to run the same handlers itself after it sets the boxes.
    connect(checkNewLineWhereTop, &QCheckBox::clicked, this, [this] { checkNewLineWhereTopClick(); });
    connect(checkNewLineWhereRest, &QCheckBox::clicked, this, [this] { checkNewLineWhereRestClick(); });
    connect(checkNewLineHavingTop, &QCheckBox::clicked, this, [this] { checkNewLineHavingTopClick(); });
    connect(checkNewLineHavingRest, &QCheckBox::clicked, this, [this] { checkNewLineHavingRestClick(); });

    // The handler is in place before Loaded() runs, and Localize() is also called directly, so the
    // first texts are set whether or not Loaded() raises the event.
    fLocalizer = new TvxQBLocalizerForm(this);
    fLocalizer->OnLocalize = [this](QObject *) { Localize(); };
    fLocalizer->Loaded();
    Localize();
}

// Can run again at any time for another language: it touches texts, direction and size, but no
// check state or indent, so edits in progress survive.
void TfmSQLBuilderOptions::Localize()
{
    zkddemo::ApplyReadingDirection(this, fLocalizer);
    setWindowTitle(VXQB_TEXT("TfmSQLBuilderOptions", "Caption", "SQL Builder Options"));
    gbCommon->setTitle(VXQB_TEXT("TfmSQLBuilderOptions", "gbCommon.Caption", "  Common  "));
    checkPartsFromNewLines->setText(
        VXQB_TEXT("TfmSQLBuilderOptions", "gbCommon.checkPartsFromNewLines.Caption", "Start parts from new lines"));
    checkNewLineAfterKeywords->setText(VXQB_TEXT("TfmSQLBuilderOptions", "gbCommon.checkNewLineAfterKeywords.Caption",
                                                 "Insert new line after part keywords "));
    lblGlobalIndent->setText(VXQB_TEXT("TfmSQLBuilderOptions", "gbCommon.lblGlobalIndent.Caption", "Global Indent"));
    lblPartIndent->setText(VXQB_TEXT("TfmSQLBuilderOptions", "gbCommon.lblPartIndent.Caption", "Part Indent"));
    gbSelect->setTitle(VXQB_TEXT("TfmSQLBuilderOptions", "gbSelect.Caption", "  SELECT  "));
    checkNewLineAfterSelectItem->setText(VXQB_TEXT("TfmSQLBuilderOptions", "gbSelect.checkNewLineAfterSelectItem.Caption",
                                                   "Insert new line after each select list item"));
    gbFrom->setTitle(VXQB_TEXT("TfmSQLBuilderOptions", "gbFrom.Caption", "  FROM  "));
    checkNewLineAfterDatasource->setText(VXQB_TEXT("TfmSQLBuilderOptions", "gbFrom.checkNewLineAfterDatasource.Caption",
                                                   "Insert new line after each data source item"));
    checkNewLineAfterJoin->setText(VXQB_TEXT("TfmSQLBuilderOptions", "gbFrom.checkNewLineAfterJoin.Caption",
                                             "Insert new line after each JOIN keyword"));
    gbWhere->setTitle(VXQB_TEXT("TfmSQLBuilderOptions", "gbWhere.Caption", "  WHERE  "));
    checkNewLineWhereTop->setText(VXQB_TEXT("TfmSQLBuilderOptions", "gbWhere.checkNewLineWhereTop.Caption",
                                            "Insert new line after top-most logical operators"));
    checkNewLineWhereRest->setText(VXQB_TEXT("TfmSQLBuilderOptions", "gbWhere.checkNewLineWhereRest.Caption",
                                             "Insert new line after the rest of logical operators"));
    lblWhereIndent->setText(
        VXQB_TEXT("TfmSQLBuilderOptions", "gbWhere.lblWhereIndent.Caption", "Indent for nested conditions"));
    gbGroupBy->setTitle(VXQB_TEXT("TfmSQLBuilderOptions", "gbGroupBy.Caption", "  GROUP BY  "));
    checkNewLineAfterGroupItem->setText(VXQB_TEXT("TfmSQLBuilderOptions", "gbGroupBy.checkNewLineAfterGroupItem.Caption",
                                                  "Insert new line after each group list item"));
    gbHaving->setTitle(VXQB_TEXT("TfmSQLBuilderOptions", "gbHaving.Caption", "  HAVING  "));
    checkNewLineHavingTop->setText(VXQB_TEXT("TfmSQLBuilderOptions", "gbHaving.checkNewLineHavingTop.Caption",
                                             "Insert new line after top-most logical operators"));
    checkNewLineHavingRest->setText(VXQB_TEXT("TfmSQLBuilderOptions", "gbHaving.checkNewLineHavingRest.Caption",
                                              "Insert new line after the rest of logical operators"));
    lblHavingIndent->setText(
        VXQB_TEXT("TfmSQLBuilderOptions", "gbHaving.lblHavingIndent.Caption", "Indent for nested conditions"));
    gbOrderBy->setTitle(VXQB_TEXT("TfmSQLBuilderOptions", "gbOrderBy.Caption", "  ORDER BY  "));
    checkNewLineAfterOrderItem->setText(VXQB_TEXT("TfmSQLBuilderOptions", "gbOrderBy.checkNewLineAfterOrderItem.Caption",
                                                  "Insert new line after each order list item"));
    bOk->setText(VXQB_TEXT("TfmSQLBuilderOptions", "bOk.Caption", "OK"));
    bCancel->setText(VXQB_TEXT("TfmSQLBuilderOptions", "bCancel.Caption", "Cancel"));
    // Comes last because the texts set above decide how much room the dialog needs.
    zkddemo::FitDialogToTexts(this, QSize(330, 0));
}

// "Rest" makes sense only on top of "top-most", so clearing Top also clears and disables Rest.
// With both ticked, unticking Top leaves both off and the indent disabled; ticking Top again
// enables Rest, but it stays unticked.
void TfmSQLBuilderOptions::checkNewLineWhereTopClick()
{
    checkNewLineWhereRest->setEnabled(checkNewLineWhereTop->isChecked());
    if (!checkNewLineWhereTop->isChecked()) {
        checkNewLineWhereRest->setChecked(false);
        // The setChecked above emits no clicked, so without this call the indent would stay
        // enabled under a cleared Rest.
        checkNewLineWhereRestClick();
    }
}

// The indent concerns nested conditions and is editable only while Rest is ticked. Its value is
// kept while disabled.
void TfmSQLBuilderOptions::checkNewLineWhereRestClick()
{
    editWhereIndent->setEnabled(checkNewLineWhereRest->isChecked());
    lblWhereIndent->setEnabled(checkNewLineWhereRest->isChecked());
}

// The same rule as for WHERE, applied to the HAVING controls.
void TfmSQLBuilderOptions::checkNewLineHavingTopClick()
{
    checkNewLineHavingRest->setEnabled(checkNewLineHavingTop->isChecked());
    if (!checkNewLineHavingTop->isChecked()) {
        checkNewLineHavingRest->setChecked(false);
        checkNewLineHavingRestClick();
    }
}

void TfmSQLBuilderOptions::checkNewLineHavingRestClick()
{
    editHavingIndent->setEnabled(checkNewLineHavingRest->isChecked());
    lblHavingIndent->setEnabled(checkNewLineHavingRest->isChecked());
}

// Spreads one setting over two boxes: nlNone gives off and off, nlTopmostLogical gives on and off,
// nlAllLogical gives on and on. ATop and ARest must come from the same section.
void TfmSQLBuilderOptions::LoadCondition(TSQLBuilderConditionFormat *AFormat, QCheckBox *ATop, QCheckBox *ARest,
                                         QSpinBox *AIndent)
{
    const TSQLBuilderConditionFormatNL value = AFormat->NewLineAfter();
    ATop->setChecked(value != nlNone);
    // The section is recognized by its Top box; a pointer other than the WHERE one is taken as
    // HAVING. This call comes before Rest is set because it clears Rest when Top is off.
    if (ATop == checkNewLineWhereTop)
        checkNewLineWhereTopClick();
    else
        checkNewLineHavingTopClick();
    ARest->setChecked(value == nlAllLogical);
    // Run again after Rest has its final state, since the enabling of the indent depends on it.
    if (ARest == checkNewLineWhereRest)
        checkNewLineWhereRestClick();
    else
        checkNewLineHavingRestClick();
    AIndent->setValue(AFormat->IndentNestedConditions());
}

// The reverse of LoadCondition. The indent is stored even when its edit is disabled, so switching
// the line breaks off does not lose it.
void TfmSQLBuilderOptions::SaveCondition(TSQLBuilderConditionFormat *AFormat, QCheckBox *ATop, QCheckBox *ARest,
                                         QSpinBox *AIndent)
{
    // Rest is asked first because it implies Top: with both ticked, testing Top first would store
    // nlTopmostLogical and lose the wider choice.
    if (ARest->isChecked())
        AFormat->SetNewLineAfter(nlAllLogical);
    else if (ATop->isChecked())
        AFormat->SetNewLineAfter(nlTopmostLogical);
    else
        AFormat->SetNewLineAfter(nlNone);
    AFormat->SetIndentNestedConditions(AIndent->value());
}

// Without a format the controls keep what they show, and SaveFormat likewise writes nothing. The
// format's sub-objects are used without a null check, so a format has to supply them all.
void TfmSQLBuilderOptions::LoadFormat()
{
    if (!SelectFormat)
        return;
    TSQLBuilderSelectFormat *f = SelectFormat;
    checkPartsFromNewLines->setChecked(f->MainPartsFromNewLine());
    checkNewLineAfterKeywords->setChecked(f->NewLineAfterPartKeywords());
    editGlobalIndent->setValue(f->IndentGlobal());
    editPartIndent->setValue(f->IndentInPart());
    checkNewLineAfterSelectItem->setChecked(f->SelectListFormat()->NewLineAfterItem());
    checkNewLineAfterDatasource->setChecked(f->FromClauseFormat()->NewLineAfterDatasource());
    checkNewLineAfterJoin->setChecked(f->FromClauseFormat()->NewLineAfterJoin());
    LoadCondition(f->WhereFormat(), checkNewLineWhereTop, checkNewLineWhereRest, editWhereIndent);
    checkNewLineAfterGroupItem->setChecked(f->GroupByFormat()->NewLineAfterItem());
    LoadCondition(f->HavingFormat(), checkNewLineHavingTop, checkNewLineHavingRest, editHavingIndent);
    checkNewLineAfterOrderItem->setChecked(f->OrderByFormat()->NewLineAfterItem());
}

void TfmSQLBuilderOptions::SaveFormat()
{
    if (!SelectFormat)
        return;
    TSQLBuilderSelectFormat *f = SelectFormat;
    // The setters run inside one update of the format, closed by EndUpdate() below. A setting
    // added later belongs between the two, and in LoadFormat as well.
    f->BeginUpdate();
    f->SetMainPartsFromNewLine(checkPartsFromNewLines->isChecked());
    f->SetNewLineAfterPartKeywords(checkNewLineAfterKeywords->isChecked());
    f->SetIndentGlobal(editGlobalIndent->value());
    f->SetIndentInPart(editPartIndent->value());
    f->SelectListFormat()->SetNewLineAfterItem(checkNewLineAfterSelectItem->isChecked());
    f->FromClauseFormat()->SetNewLineAfterDatasource(checkNewLineAfterDatasource->isChecked());
    f->FromClauseFormat()->SetNewLineAfterJoin(checkNewLineAfterJoin->isChecked());
    SaveCondition(f->WhereFormat(), checkNewLineWhereTop, checkNewLineWhereRest, editWhereIndent);
    f->GroupByFormat()->SetNewLineAfterItem(checkNewLineAfterGroupItem->isChecked());
    SaveCondition(f->HavingFormat(), checkNewLineHavingTop, checkNewLineHavingRest, editHavingIndent);
    f->OrderByFormat()->SetNewLineAfterItem(checkNewLineAfterOrderItem->isChecked());
    f->EndUpdate();
}

void TfmSQLBuilderOptions::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    // A spontaneous event comes from the window system, as when a minimized window is restored.
    // Loading then would overwrite edits that are not stored yet.
    if (AEvent->spontaneous())
        return;
    LoadFormat();
    fLoaded = true;
}

// SelectFormat must still point to a living format at this moment, because the save happens here
// and not in the button handlers.
void TfmSQLBuilderOptions::hideEvent(QHideEvent *AEvent)
{
    QDialog::hideEvent(AEvent);
    // Minimizing also hides the window, but the dialog is still in use and keeps its edits in the
    // controls. Without fLoaded, controls that were never filled could be written over the format.
    if (AEvent->spontaneous() || !fLoaded)
        return;
    // Cleared before saving, so a further hide without a new show does not save a second time.
    fLoaded = false;
    SaveFormat();
}
