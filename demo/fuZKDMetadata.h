#pragma once
// The metadata properties dialog: for a query window's builder it edits the
// metadata filter (which database objects are loaded) and queues commands
// that load or remove the metadata of a database, a schema mask and an
// object mask. It is made once; the queued commands stay for the whole run
// and every OK carries out those still ticked. The masks reach the catalog
// queries through the metadata filter, which writes them as SQL literals.
//
//     TfmZKDMetadata metadata(mainWindow);
//     metadata.QueryBuilder = builder;
//     metadata.exec();

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;
class TvxMetadataFilterItem;
class TvxQBLocalizerForm;
class TvxQueryBuilder;

// One queued command.
struct TMetadataActionItem {
    bool IsAdd = true;       // load, else remove
    QString Database;        // empty: the default database
    QString SchemaFilter;    // trimmed; empty: none
    QString ObjectFilter;    // trimmed; empty: none
    // "Add metadata from ... database; schema name like '...'; ..."
    QString Text() const;
};

class TfmZKDMetadata : public QDialog
{
    Q_OBJECT
public:
    explicit TfmZKDMetadata(QWidget *AParent = nullptr);
    ~TfmZKDMetadata() override;

    TvxQueryBuilder *QueryBuilder = nullptr;
    bool DBFilterChanged() const { return fDBFilterChanged; }

    void LoadSettingsFromObject();
    // Carries out the ticked commands, then reloads the metadata when the
    // filter changed and the builder is online.
    void SaveSettingsToObject();

    // The queued command of an entry of clbActions.
    const TMetadataActionItem &Action(int AIndex) const { return *fActions.at(size_t(AIndex)); }

    // Shows an error of OK; a message box unless set (tests read it).
    std::function<void(const QString &AMessage)> OnShowMessage;

    QTabWidget *PageControl = nullptr;
    // Metadata Information
    QWidget *tsMetadataInfo = nullptr;
    QLabel *lblInfoNote = nullptr;
    QGroupBox *gbMetadata = nullptr;
    QLabel *lblDatabases = nullptr;
    QListWidget *lbDatabases = nullptr;
    QLabel *lblMetadataSchemaName = nullptr;
    QLineEdit *edMetadataSchemaName = nullptr;
    QLabel *lblMetadataObjectName = nullptr;
    QLineEdit *edMetadataObjectName = nullptr;
    QLabel *lblUnderscoreNote = nullptr;
    QLabel *lblPercentNote = nullptr;
    QPushButton *bAddAction = nullptr;
    QPushButton *bRemoveAction = nullptr;
    QLabel *lblActions = nullptr;
    QListWidget *clbActions = nullptr;
    // DB Objects Filtration
    QWidget *tsFilter = nullptr;
    QLabel *lblFilterNote = nullptr;
    QListWidget *lbFilterItems = nullptr;
    QPushButton *bAddFilterItem = nullptr;
    QPushButton *bRemoveFilterItem = nullptr;
    QPushButton *bClearFilter = nullptr;
    QGroupBox *gbFilterItem = nullptr;
    QRadioButton *rbFilterInclude = nullptr;
    QRadioButton *rbFilterExclude = nullptr;
    QLabel *lblApplyFor = nullptr;
    QCheckBox *cbFilterTables = nullptr;
    QCheckBox *cbFilterViews = nullptr;
    QCheckBox *cbFilterProcedures = nullptr;
    QLabel *lblFilterSchemaName = nullptr;
    QLineEdit *edFilterSchemaName = nullptr;
    QLabel *lblFilterObjectName = nullptr;
    QLineEdit *edFilterObjectName = nullptr;
    // below the pages
    QPushButton *bOk = nullptr;
    QPushButton *bCancel = nullptr;

    void QueueAction(bool AIsAdd);
    void AddFilterItem();
    void RemoveFilterItem();
    void ClearFilter();

    TvxQBLocalizerForm *Localizer() const { return fLocalizer; }

protected:
    void showEvent(QShowEvent *AEvent) override;

public Q_SLOTS:
    void accept() override;

private:
    void BuildInfoPage();
    void BuildFilterPage();
    void Localize();
    void ShowMessage(const QString &AMessage);
    TvxMetadataFilterItem *SelectedItem() const;
    void ShowFilterItem();
    void UpdateFilterControls();
    // The item controls' changes, written into the selected item.
    void ItemEdited();

    std::vector<std::unique_ptr<TMetadataActionItem>> fActions;
    TvxQBLocalizerForm *fLocalizer = nullptr;
    bool fDBFilterChanged = false;
    bool fShowingItem = false;
};
