/*
 * Drives a property dialog through loading, validation and saving, and maps class names to the
 * factories that build such dialogs. Edit keeps the object and its context, calls LoadProps, runs
 * the modal loop, and calls SaveProps once that loop has ended with OK. OK and Cancel both end in
 * done, where CheckCanClose can hold the dialog open. The factory table is filled by registration,
 * so a class must be registered before CreatePropertiesForm can find it.
 */
#include "widgets/vxQBPropertiesForm.h"

#include "core/vxQBLocalizer.h"
#include "core/vxQBTexts.h"
#include "widgets/vxEventGuard.h"
#include "widgets/vxQBGraphics.h"

#include <QHBoxLayout>
#include <QHash>
#include <QMessageBox>
#include <QPushButton>

#include <exception>

TvxQBPropertiesForm::TvxQBPropertiesForm(QWidget *AParent) : QDialog(AParent)
{
    setModal(true);
    // Laid out in the reading direction of the current language.
    if (const TvxQBLanguageManager *manager = LanguageManager(); manager && manager->CurrentLanguage())
        setLayoutDirection(manager->LayoutDirection());
}

TvxQBPropertiesForm::TButtonRow TvxQBPropertiesForm::AddButtonRow(QBoxLayout *ALayout, int AOkMinWidth,
                                                                  int ACancelMinWidth)
{
    TButtonRow row;
    row.Panel = new QWidget(this);
    row.Panel->setObjectName(QStringLiteral("pButtons"));
    auto *buttons = new QHBoxLayout(row.Panel);
    buttons->setContentsMargins(8, 4, 8, 5);
    buttons->addStretch(1);
    row.Ok = new QPushButton(row.Panel);
    row.Ok->setObjectName(QStringLiteral("bOk"));
    row.Ok->setDefault(true);
    row.Cancel = new QPushButton(row.Panel);
    row.Cancel->setObjectName(QStringLiteral("bCancel"));
    row.Ok->setMinimumWidth(ScaleByDPI(AOkMinWidth));
    row.Cancel->setMinimumWidth(ScaleByDPI(ACancelMinWidth));
    buttons->addWidget(row.Ok);
    buttons->addWidget(row.Cancel);
    ALayout->addWidget(row.Panel);
    connect(row.Ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(row.Cancel, &QPushButton::clicked, this, &QDialog::reject);
    return row;
}

bool TvxQBPropertiesForm::Edit(QObject *AObj, TvxBaseSQLContext *ASQLContext)
{
    // Both fields must be set before LoadProps, because overrides read them through Obj and
    // SQLContext.
    obj = AObj;
    fSQLContext = ASQLContext;
    LoadProps();
    const bool accepted = exec() == QDialog::Accepted;
    if (accepted)
        SaveProps();
    return accepted;
}

void TvxQBPropertiesForm::BeginTest(QObject *AObj, TvxBaseSQLContext *ASQLContext)
{
    obj = AObj;
    fSQLContext = ASQLContext;
    LoadProps();
}

void TvxQBPropertiesForm::EndTest()
{
    // BeginTest and EndTest bypass done, so CheckCanClose does not run here unless the caller runs
    // it first.
    SaveProps();
}

void TvxQBPropertiesForm::done(int AResult)
{
    // Returning before QDialog::done leaves the modal loop of exec running, so Edit does not reach
    // SaveProps with input that was refused.
    if (AResult != QDialog::Rejected) {
        try {
            CheckCanClose();
        } catch (const std::exception &) {
            ShowValidationError(CurrentExceptionMessage());
            return;
        } catch (...) {
            // Not an error meant for the user: the application's handler gets it,
            // and the dialog stays open all the same.
            HandleEventException();
            return;
        }
    }
    QDialog::done(AResult);
}

void TvxQBPropertiesForm::ShowValidationError(const QString &AMessage)
{
    QMessageBox box(QMessageBox::Critical, VXQB_MSG("vxQBErrorCaption", "Error"), AMessage, QMessageBox::Ok, this);
    box.exec();
}

// --- dialog classes by name ------------------------------------------------------------

namespace {

QHash<QString, TvxPropertiesFormFactory> &FormClasses()
{
    // Created on the first call, so registration also works from static initialisers of other
    // source files, whatever order they run in.
    static QHash<QString, TvxPropertiesFormFactory> classes;
    return classes;
}

} // namespace

void RegisterPropertiesFormClass(const QString &AClassName, TvxPropertiesFormFactory AFactory)
{
    FormClasses().insert(AClassName, std::move(AFactory));
}

bool PropertiesFormClassExists(const QString &AClassName)
{
    return FormClasses().contains(AClassName);
}

std::unique_ptr<TvxQBPropertiesForm> CreatePropertiesForm(const QString &AClassName, QWidget *AParent)
{
    const auto found = FormClasses().constFind(AClassName);
    // An empty name gives null even if a factory was registered under it.
    if (AClassName.isEmpty() || found == FormClasses().constEnd())
        return nullptr;
    return std::unique_ptr<TvxQBPropertiesForm>((*found)(AParent));
}
