#pragma once
// The connection dialog: one page per connection factory with that
// factory's saved connections and buttons to add, edit and delete them; it
// gives the chosen connection.
//
//     QString name;
//     TZKDBaseConnectionFactory *factory = nullptr;
//     bool prompt = false;
//     if (ShowConnectDialog(name, factory, prompt))
//         factory->SetupQueryBuilder(builder, name, prompt);

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>

class QCheckBox;
class QListWidget;
class QPushButton;
class QTabWidget;
class QWidget;
class TvxQBLocalizerForm;
class TZKDBaseConnectionFactory;

class TfmZKDConnect : public QDialog
{
    Q_OBJECT
public:
    explicit TfmZKDConnect(QWidget *AParent = nullptr);
    ~TfmZKDConnect() override;

    // The chosen connection (after OK).
    QString ConnectionName;
    TZKDBaseConnectionFactory *ConnectionFactory = nullptr;
    bool NeedPrompt = false;

    // The page of each factory, in the order of ConnectionFactories().
    QTabWidget *pcConnType = nullptr;
    QPushButton *bOk = nullptr;
    QPushButton *bCancel = nullptr;
    // The list box, "Login Prompt" check box (nil on the XML page) and the
    // "Add", "Edit" and "Delete" buttons of a page.
    QListWidget *ListOf(int APage) const;
    QCheckBox *LoginPromptOf(int APage) const;
    QPushButton *AddButtonOf(int APage) const;
    QPushButton *EditButtonOf(int APage) const;
    QPushButton *DeleteButtonOf(int APage) const;
    // The factory of the active page (nil when there is none).
    TZKDBaseConnectionFactory *ActiveFactory() const;

    // Shows a factory's error; a message box unless set (tests read it).
    std::function<void(const QString &AMessage)> OnShowMessage;

public Q_SLOTS:
    void accept() override;

private:
    struct TPage
    {
        TZKDBaseConnectionFactory *Factory = nullptr;
        QWidget *Page = nullptr;
        QListWidget *List = nullptr;
        QCheckBox *LoginPrompt = nullptr;
        QPushButton *Add = nullptr, *Edit = nullptr, *Delete = nullptr;
    };

    void Localize();
    void ListClick(QListWidget *AList);
    void ListDoubleClick(QListWidget *AList);
    void PageChange(int AIndex);
    void AddClick(int APage);
    void EditClick(int APage);
    void DeleteClick(int APage);
    void ShowMessage(const QString &AMessage);

    QList<TPage> fFactoryLists;
    TvxQBLocalizerForm *fLocalizer = nullptr;
};

// Shows the connection dialog modally; on OK gives the chosen connection's
// name, factory and whether its login is to be asked, and returns true.
// AName is cleared first in every case.
bool ShowConnectDialog(QString &AName, TZKDBaseConnectionFactory *&AFactory, bool &APrompt,
                       QWidget *AParent = nullptr);
