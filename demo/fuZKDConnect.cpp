/*
 * Builds the modal dialog in which a saved database connection is picked, added, edited or
 * deleted. The constructor makes a tab for each entry of ConnectionFactories() and stores its
 * widgets in fFactoryLists in the same order, so one index names the tab, its widgets and its
 * factory. Adding, editing and deleting go to the page's factory first, and the list box follows
 * when that succeeds. Selection and page changes decide whether OK is enabled, accept() copies the
 * choice into the result fields, and ShowConnectDialog hands them to the caller.
 */
#include "demo/fuZKDConnect.h"

#include "core/vxQBTexts.h"
#include "demo/CommonClasses.h"
#include "demo/fuZKDForms.h"
#include "platform/Exception.h"
#include "widgets/vxQBLocalizerForm.h"
#include "widgets/vxNamed.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <exception>

TfmZKDConnect::TfmZKDConnect(QWidget *AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("fmZKDConnect"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    auto *layout = new QVBoxLayout(this);
    pcConnType = vxNamed(new QTabWidget(this), QStringLiteral("pcConnType"));
    // The tab bar neither scrolls nor shortens its labels, so the dialog must be wide enough for
    // all factory names.
    pcConnType->tabBar()->setUsesScrollButtons(false);
    pcConnType->tabBar()->setElideMode(Qt::ElideNone);
    layout->addWidget(pcConnType, 1);
    bOk = zkddemo::NewButton(this, QStringLiteral("bOk"));
    bOk->setDefault(true);
    // OK starts disabled because nothing is selected yet; ListClick, AddClick and DeleteClick
    // switch it.
    bOk->setEnabled(false);
    bCancel = zkddemo::NewButton(this, QStringLiteral("bCancel"));
    layout->addWidget(zkddemo::NewButtonRow(this, QStringLiteral("pButtons"), {}, {bOk, bCancel}));
    connect(bOk, &QPushButton::clicked, this, &TfmZKDConnect::accept);
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);

    const QList<TZKDBaseConnectionFactory *> &factories = ConnectionFactories();
    for (int i = 0; i < factories.size(); ++i) {
        TPage page;
        page.Factory = factories[i];
        page.Page = vxNamed(new QWidget(pcConnType), QStringLiteral("ts") + page.Factory->Name());
        auto *pageLayout = new QVBoxLayout(page.Page);
        page.List = vxNamed(new QListWidget(page.Page), QStringLiteral("lb") + page.Factory->Name());
        page.List->setSelectionMode(QAbstractItemView::SingleSelection);
        pageLayout->addWidget(page.List, 1);
        // The XML page gets no check box, so LoginPrompt stays null there and has to be tested
        // before use, as Localize and accept do.
        if (page.Factory->ConnectionType() != ctXML) {
            page.LoginPrompt = vxNamed(new QCheckBox(page.Page), QStringLiteral("cbLoginPrompt"));
            pageLayout->addWidget(page.LoginPrompt);
        }
        page.Add = zkddemo::NewButton(page.Page, QStringLiteral("bAdd"));
        page.Edit = zkddemo::NewButton(page.Page, QStringLiteral("bEdit"));
        page.Delete = zkddemo::NewButton(page.Page, QStringLiteral("bDelete"));
        auto *buttons = new QHBoxLayout();
        buttons->addWidget(page.Add);
        buttons->addStretch(1);
        buttons->addWidget(page.Edit);
        buttons->addStretch(1);
        buttons->addWidget(page.Delete);
        pageLayout->addLayout(buttons);
        pcConnType->addTab(page.Page, page.Factory->Name());
        // The handlers capture the list pointer and the index by value: page is a local of this
        // loop pass, and only its copy in fFactoryLists lives on.
        QListWidget *list = page.List;
        connect(list, &QListWidget::itemSelectionChanged, this, [this, list] { ListClick(list); });
        connect(list, &QListWidget::itemDoubleClicked, this, [this, list] { ListDoubleClick(list); });
        connect(page.Add, &QPushButton::clicked, this, [this, i] { AddClick(i); });
        connect(page.Edit, &QPushButton::clicked, this, [this, i] { EditClick(i); });
        connect(page.Delete, &QPushButton::clicked, this, [this, i] { DeleteClick(i); });
        fFactoryLists.append(page);
        list->addItems(page.Factory->Connections());
    }
    // Connected after the pages exist, because adding the first tab already emits currentChanged.
    connect(pcConnType, &QTabWidget::currentChanged, this, [this](int AIndex) { PageChange(AIndex); });
    if (pcConnType->count() > 0)
        pcConnType->setCurrentIndex(0);

    fLocalizer = new TvxQBLocalizerForm(this);
    fLocalizer->OnLocalize = [this](QObject *) { Localize(); };
    fLocalizer->Loaded();
    Localize();
}

TfmZKDConnect::~TfmZKDConnect() = default;

// APage must be a valid page index; at() does not accept one out of range.
QListWidget *TfmZKDConnect::ListOf(int APage) const
{
    return fFactoryLists.at(APage).List;
}

QCheckBox *TfmZKDConnect::LoginPromptOf(int APage) const
{
    return fFactoryLists.at(APage).LoginPrompt;
}

QPushButton *TfmZKDConnect::AddButtonOf(int APage) const
{
    return fFactoryLists.at(APage).Add;
}

QPushButton *TfmZKDConnect::EditButtonOf(int APage) const
{
    return fFactoryLists.at(APage).Edit;
}

QPushButton *TfmZKDConnect::DeleteButtonOf(int APage) const
{
    return fFactoryLists.at(APage).Delete;
}

TZKDBaseConnectionFactory *TfmZKDConnect::ActiveFactory() const
{
    // currentIndex() is -1 when there are no tabs, which gives null here.
    const int index = pcConnType->currentIndex();
    return index >= 0 && index < fFactoryLists.size() ? fFactoryLists[index].Factory : nullptr;
}

void TfmZKDConnect::Localize()
{
    zkddemo::ApplyReadingDirection(this, fLocalizer);
    setWindowTitle(VXQB_TEXT("TfmZKDConnect", "Caption", "Database Connection"));
    for (const TPage &page : fFactoryLists) {
        if (page.LoginPrompt)
            page.LoginPrompt->setText(VXQB_TEXT("TfmZKDConnect", "cbLoginPrompt.Caption", "Login Prompt"));
        page.Add->setText(VXQB_TEXT("TfmZKDConnect", "bAdd.Caption", "Add"));
        page.Edit->setText(VXQB_TEXT("TfmZKDConnect", "bEdit.Caption", "Edit"));
        page.Delete->setText(VXQB_TEXT("TfmZKDConnect", "bDelete.Caption", "Delete"));
    }
    bOk->setText(VXQB_TEXT("TfmZKDConnect", "bOk.Caption", "OK"));
    bCancel->setText(VXQB_TEXT("TfmZKDConnect", "bCancel.Caption", "Cancel"));
    zkddemo::FitDialogToTexts(this, QSize(330, 300));
}

void TfmZKDConnect::ListClick(QListWidget *AList)
{
    bOk->setEnabled(AList && !AList->selectedItems().isEmpty());
}

void TfmZKDConnect::ListDoubleClick(QListWidget *AList)
{
    if (!AList->selectedItems().isEmpty() && bOk->isEnabled())
        accept();
}

void TfmZKDConnect::PageChange(int AIndex)
{
    // Each page keeps its own selection, so OK is judged anew from the list of the page now shown;
    // an index without a page passes null, which disables it.
    ListClick(AIndex >= 0 && AIndex < fFactoryLists.size() ? fFactoryLists[AIndex].List : nullptr);
}

void TfmZKDConnect::ShowMessage(const QString &AMessage)
{
    if (OnShowMessage)
        OnShowMessage(AMessage);
    else
        QMessageBox::critical(this, windowTitle(), AMessage);
}

void TfmZKDConnect::AddClick(int APage)
{
    const TPage &page = fFactoryLists.at(APage);
    // Proposes a name from the current row: with no current row (-1) it is Connection1, with the
    // third row (2) Connection4.
    QString name = QStringLiteral("Connection%1").arg(page.List->currentRow() + 2);
    try {
        if (!page.Factory->CreateConnection(name, this))
            return;
    } catch (const std::exception &e) {
        ShowMessage(vxplatform::vxExceptionMessage(e));
        return;
    }
    // The list shows the name without surrounding blanks; the new item becomes the current one, so
    // OK can be enabled at once.
    page.List->addItem(name.trimmed());
    page.List->setCurrentRow(page.List->count() - 1);
    bOk->setEnabled(true);
    if (page.List->count() == 1)
        focusNextChild();
}

void TfmZKDConnect::EditClick(int APage)
{
    const TPage &page = fFactoryLists.at(APage);
    QListWidgetItem *item = page.List->currentItem();
    // An item can stay current after its selection is gone, so both are checked before acting on
    // it.
    if (!item || !item->isSelected())
        return;
    QString name = item->text();
    try {
        if (!page.Factory->EditConnection(name, this))
            return;
    } catch (const std::exception &e) {
        ShowMessage(vxplatform::vxExceptionMessage(e));
        return;
    }
    if (name.trimmed() != item->text())
        item->setText(name.trimmed());
}

void TfmZKDConnect::DeleteClick(int APage)
{
    const TPage &page = fFactoryLists.at(APage);
    QListWidgetItem *item = page.List->currentItem();
    if (!item || !item->isSelected())
        return;
    // The factory deletes first; if it throws, the message is shown and the item stays in the
    // list.
    try {
        page.Factory->DeleteConnection(item->text());
    } catch (const std::exception &e) {
        ShowMessage(vxplatform::vxExceptionMessage(e));
        return;
    }
    // takeItem gives up the list's ownership of the item, so it has to be deleted here.
    delete page.List->takeItem(page.List->row(item));
    page.List->clearSelection();
    // Qt may make a neighbour current after the removal; clearing the selection and the current
    // row leaves nothing chosen, in step with the disabled OK.
    page.List->setCurrentRow(-1, QItemSelectionModel::Clear);
    bOk->setEnabled(false);
}

void TfmZKDConnect::accept()
{
    TZKDBaseConnectionFactory *factory = ActiveFactory();
    const int index = ConnectionFactories().indexOf(factory);
    VX_ASSERT(index >= 0 && index < fFactoryLists.size());
    const TPage &page = fFactoryLists.at(index);
    const QList<QListWidgetItem *> selected = page.List->selectedItems();
    // Without a selection the dialog stays open and the result fields are untouched.
    if (selected.isEmpty())
        return;
    ConnectionName = selected.first()->text();
    ConnectionFactory = factory;
    NeedPrompt = page.LoginPrompt && page.LoginPrompt->isChecked();
    QDialog::accept();
}

// On cancel AFactory and APrompt keep the values the caller gave them, so the return value has to
// be checked before they are used.
bool ShowConnectDialog(QString &AName, TZKDBaseConnectionFactory *&AFactory, bool &APrompt, QWidget *AParent)
{
    AName.clear();
    TfmZKDConnect dialog(AParent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    AName = dialog.ConnectionName;
    AFactory = dialog.ConnectionFactory;
    APrompt = dialog.NeedPrompt;
    return true;
}
