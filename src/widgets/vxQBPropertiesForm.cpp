#include "widgets/vxQBPropertiesForm.h"

#include "core/vxQBLocalizer.h"
#include "core/vxQBTexts.h"
#include "widgets/vxEventGuard.h"

#include <QHash>
#include <QMessageBox>

#include <exception>

TvxQBPropertiesForm::TvxQBPropertiesForm(QWidget *AParent) : QDialog(AParent)
{
    setModal(true);
    // Laid out in the reading direction of the current language.
    if (const TvxQBLanguageManager *manager = LanguageManager(); manager && manager->CurrentLanguage())
        setLayoutDirection(manager->LayoutDirection());
}

bool TvxQBPropertiesForm::Edit(QObject *AObj, TvxBaseSQLContext *ASQLContext)
{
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
    SaveProps();
}

void TvxQBPropertiesForm::done(int AResult)
{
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
    if (AClassName.isEmpty() || found == FormClasses().constEnd())
        return nullptr;
    return std::unique_ptr<TvxQBPropertiesForm>((*found)(AParent));
}
