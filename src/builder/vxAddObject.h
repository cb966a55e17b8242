#pragma once
// The add-object dialog: the catalog's tables, views, procedures and
// synonyms on four tabs, for a person who would rather pick from a list than
// drag from the metadata tree. "Add Object" (or a double click) adds the
// selected objects, in list order, to the active SELECT of the query; the
// dialog stays open.
//
// A combo filters the lists by database or by database and schema; the
// names then lose the parts the filter already says. The builder creates
// the dialog on first use (TvxQueryBuilder::ShowAddObjectForm) and keeps it;
// its look follows the builder's AddObjectFormOptions (tabs shown, list
// style, images, size), and hiding it writes its size back there.
//
//     builder.Core()->AddObjectFormOptions()->SetShowAsModal(false);
//     builder.ShowAddObjectForm();   // the design pane's "Add Object" item does this

#include <QDialog>
#include <QList>

#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TSQLQualifiedName;
class TSQLQualifiedNamesList;
class TvxAddObjectFormOptions;
class TvxMetadataContainer;
class TvxMetadataObject;
class TvxQBLocalizerForm;
class TvxQueryBuilder;

class TvxAddObjectForm : public QDialog
{
    Q_OBJECT
public:
    // The kinds, in tab order.
    enum TKind { kTables, kViews, kProcedures, kSynonyms, kKindCount };

    TvxAddObjectForm(TvxQueryBuilder *AOwner, TvxMetadataContainer *AMetadataContainer);
    ~TvxAddObjectForm() override;

    TvxQueryBuilder *QueryBuilder() const { return fQueryBuilder; }
    TvxMetadataContainer *MetadataContainer() const { return fMetadataContainer; }

    // Re-applies the builder's AddObjectFormOptions (subscribed by the builder).
    void NotifyOptionsChanged(QObject *ASender);
    // Fills the filter and the lists, then runs modally; the dialog's result.
    int ShowModal();
    // Fills the filter and the lists, then shows the dialog modeless.
    void ShowMy();

    // Fills the filter combo from the catalog, keeping the chosen entry.
    void FillSchemas();
    // Fills the list of every tab shown, then updates the Add button.
    void FillLists();
    // Adds the selected objects of the active tab's list, in list order.
    void AddSelected();
    // The list of a kind; its tab's page.
    QTreeWidget *List(TKind AKind) const { return fLists[AKind]; }
    QWidget *Page(TKind AKind) const { return fPages[AKind]; }
    // The catalog object of a list item.
    static TvxMetadataObject *ItemObject(const QTreeWidgetItem *AItem);
    // The filter entries in combo order after "(All objects)".
    TSQLQualifiedNamesList *SchemaList() const { return fSchemaList.get(); }

    QTabWidget *pcObjects = nullptr;
    QWidget *tsTables = nullptr;
    QWidget *tsViews = nullptr;
    QWidget *tsProcedures = nullptr;
    QWidget *tsSynonyms = nullptr;
    QTreeWidget *lTables = nullptr;
    QTreeWidget *lViews = nullptr;
    QTreeWidget *lProcedures = nullptr;
    QTreeWidget *lSynonyms = nullptr;
    QWidget *pTop = nullptr;
    QLabel *lInstruction = nullptr;
    QLabel *lFilterBySchema = nullptr;
    QComboBox *cbSchemas = nullptr;
    QWidget *pBottom = nullptr;
    QPushButton *bAdd = nullptr;
    QPushButton *bClose = nullptr;

protected:
    bool event(QEvent *AEvent) override;
    void hideEvent(QHideEvent *AEvent) override;

private:
    void Localize();
    void ApplyOptions();
    void ApplyPosition();
    // The minimum and maximum sizes of the dialog and its panels: the
    // options' limits and the designed heights, but never less than the
    // texts need in the language and font in force.
    void UpdateSizeLimits();
    void FillList(TKind AKind, const QList<TvxMetadataObject *> &AObjects);
    bool Accepts(TvxMetadataObject *AObject) const;
    QString ItemCaption(TvxMetadataObject *AObject) const;
    bool ShownByTree(TvxMetadataObject *AObject, TKind AKind) const;
    void UpdateAddButton();
    void ListDoubleClicked(QTreeWidget *AList);
    TvxAddObjectFormOptions *Options() const;
    // The selected filter entry (nil for "(All objects)" and no selection).
    TSQLQualifiedName *SelectedEntry() const;

    TvxQueryBuilder *fQueryBuilder;
    TvxMetadataContainer *fMetadataContainer;
    std::unique_ptr<TSQLQualifiedNamesList> fSchemaList;
    TvxQBLocalizerForm *Localizer = nullptr;
    QTreeWidget *fLists[kKindCount] = {};
    QWidget *fPages[kKindCount] = {};
    // The list-change handlers run only while the dialog is being shown.
    bool fListHandlersAttached = false;
    bool fFillingSchemas = false;
    bool fApplyingOptions = false;
    bool fUpdatingSizeLimits = false;
};
