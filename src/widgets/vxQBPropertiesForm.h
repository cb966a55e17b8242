#pragma once
// The base of the property dialogs of query-builder objects (a query, a data
// source, a link). A syntax provider names the dialog class of an object
// (GetEditPropsFormClass); the builder creates it with CreatePropertiesForm
// and calls Edit:
//   load the object's properties into the controls (LoadProps), show the
//   dialog modally, refuse to close while the input is invalid (CheckCanClose
//   raises with a message for the user, which is shown in an "Error" box),
//   and write back on OK (SaveProps). Cancel never validates and never saves.
// BeginTest / EndTest run the same protocol without showing the dialog.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QBoxLayout;
class QPushButton;
class TvxBaseSQLContext;

class TvxQBPropertiesForm : public QDialog
{
    Q_OBJECT
public:
    explicit TvxQBPropertiesForm(QWidget *AParent = nullptr);

    // The context of the edited object; dialogs parse what the user types through it.
    TvxBaseSQLContext *SQLContext() const { return fSQLContext; }
    // The edited object (not owned).
    QObject *Obj() const { return obj; }

    // Loads, shows modally, saves on OK; returns whether OK closed the dialog.
    bool Edit(QObject *AObj, TvxBaseSQLContext *ASQLContext);

    // Fills the controls from the object.
    virtual void LoadProps() {}
    // Writes the controls back into the object.
    virtual void SaveProps() {}
    // Raises an exception whose message tells the user what is wrong with the input.
    virtual void CheckCanClose() {}
    // Stores the object and the context and loads, without showing the dialog.
    virtual void BeginTest(QObject *AObj, TvxBaseSQLContext *ASQLContext);
    // Saves, without showing the dialog.
    virtual void EndTest();

    // Closing with any result other than Rejected validates first; invalid
    // input keeps the dialog open and shows the error.
    void done(int AResult) override;

protected:
    // The row of OK and Cancel at the dialog's foot: a panel ("pButtons")
    // added to ALayout, the buttons ("bOk", the default, and "bCancel") at
    // its end, at least AOkMinWidth and ACancelMinWidth wide at 96 dpi; OK
    // accepts and Cancel rejects. Their captions are the caller's.
    struct TButtonRow
    {
        QWidget *Panel = nullptr;
        QPushButton *Ok = nullptr;
        QPushButton *Cancel = nullptr;
    };
    TButtonRow AddButtonRow(QBoxLayout *ALayout, int AOkMinWidth = 75, int ACancelMinWidth = 75);

    // Shows a validation error in a message box owned by the dialog, captioned "Error".
    virtual void ShowValidationError(const QString &AMessage);

    QObject *obj = nullptr;

private:
    TvxBaseSQLContext *fSQLContext = nullptr;
};

// Creates a dialog of a class, its parent given.
using TvxPropertiesFormFactory = std::function<TvxQBPropertiesForm *(QWidget *AParent)>;

// Registers a dialog class under its class name (a later registration replaces an earlier one).
void RegisterPropertiesFormClass(const QString &AClassName, TvxPropertiesFormFactory AFactory);
template <typename T>
void RegisterPropertiesFormClass()
{
    RegisterPropertiesFormClass(QString::fromLatin1(T::staticMetaObject.className()),
                                [](QWidget *AParent) -> TvxQBPropertiesForm * { return new T(AParent); });
}
bool PropertiesFormClassExists(const QString &AClassName);
// A new dialog of the class named (as GetEditPropsFormClass names it), or null
// for an empty or unregistered name. The caller owns it.
std::unique_ptr<TvxQBPropertiesForm> CreatePropertiesForm(const QString &AClassName, QWidget *AParent = nullptr);
