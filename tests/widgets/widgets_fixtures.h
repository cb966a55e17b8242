/*
 * Supplies the widget tests with objects to act on: a receiver that collects URLs, a dialog whose
 * parts carry object names, and an expression dialog built on TvxQBPropertiesForm. In the last one
 * a text travels from the edited object's property into the edit, is parsed when the dialog is
 * about to close, and is written back if the parse succeeds. The widgets belong to their Qt
 * parents, so the public pointers are valid only while their dialog lives. The classes carry
 * Q_OBJECT, so moc has to process this header.
 */
#pragma once
// Small helpers of the common widget tests.

#include <QList>
#include <QObject>
#include <QUrl>

// Records the URLs the desktop services hand to it (QDesktopServices::setUrlHandler).
class TUrlRecorder : public QObject
{
    Q_OBJECT
public:
    // Kept in order of arrival, repeats included.
    QList<QUrl> Opened;

public Q_SLOTS:
    // setUrlHandler takes the slot's name as a string, so renaming it breaks the link without a
    // compile error.
    void open(const QUrl &AUrl) { Opened.append(AUrl); }
};

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

// A small options dialog as a form built in code: a group box with a combo
// box, a button panel, a label, a page control, an action and a field tree.
class TfmTestOptions : public QDialog
{
    Q_OBJECT
public:
    QGroupBox *gbAppearance;
    QComboBox *cbBorderStyle;
    QWidget *pButtons;
    QPushButton *bOk;
    QPushButton *bCancel;
    QLabel *lUnlisted;
    QTabWidget *pcMain;
    QWidget *tsGeneral;
    QAction *actRefresh;
    QTreeWidget *tvFields;

    TfmTestOptions()
    {
        setWindowTitle(QStringLiteral("Options"));
        auto *layout = new QVBoxLayout(this);
        gbAppearance = Named(new QGroupBox(QStringLiteral("Appearance"), this), "gbAppearance");
        cbBorderStyle = Named(new QComboBox(gbAppearance), "cbBorderStyle");
        cbBorderStyle->addItems({QStringLiteral("None"), QStringLiteral("Single")});
        (new QVBoxLayout(gbAppearance))->addWidget(cbBorderStyle);
        pcMain = Named(new QTabWidget(this), "pcMain");
        // Created without a parent; addTab below hands it to the tab widget, which then owns it.
        tsGeneral = Named(new QWidget, "tsGeneral");
        pcMain->addTab(tsGeneral, QStringLiteral("General"));
        tvFields = Named(new QTreeWidget(tsGeneral), "tvFields");
        tvFields->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Type")});
        (new QVBoxLayout(tsGeneral))->addWidget(tvFields);
        lUnlisted = Named(new QLabel(QStringLiteral("Not listed"), this), "lUnlisted");
        pButtons = Named(new QWidget(this), "pButtons");
        auto *buttons = new QHBoxLayout(pButtons);
        bOk = Named(new QPushButton(QStringLiteral("OK"), pButtons), "bOk");
        bCancel = Named(new QPushButton(QStringLiteral("Cancel"), pButtons), "bCancel");
        buttons->addWidget(bOk);
        buttons->addWidget(bCancel);
        // Added to no menu or toolbar: it is reachable only through this pointer or as a named
        // child of the dialog.
        actRefresh = Named(new QAction(QStringLiteral("Refresh"), this), "actRefresh");
        layout->addWidget(gbAppearance);
        layout->addWidget(pcMain);
        layout->addWidget(lUnlisted);
        layout->addWidget(pButtons);
    }

private:
    // Returns its argument with the type unchanged, so that an object can be created, named and
    // stored in one expression.
    template <typename T>
    static T *Named(T *AObject, const char *AName)
    {
        AObject->setObjectName(QString::fromLatin1(AName));
        return AObject;
    }
};

#include "core/vxASTExpressions.h"
#include "core/vxSQLContext.h"
#include "platform/Exception.h"
#include "widgets/vxQBPropertiesForm.h"

#include <QDialogButtonBox>
#include <QLineEdit>

#include <memory>

// A property dialog of one expression: the edited object's "Expression"
// property in an edit; the text must parse as an expression of the context's dialect.
class TfmTestExpressionProps : public TvxQBPropertiesForm
{
    Q_OBJECT
public:
    QLineEdit *eExpression;
    QDialogButtonBox *Buttons;

    // Q_INVOKABLE puts the constructor into the meta-object, which lets QMetaObject::newInstance
    // create the form.
    Q_INVOKABLE explicit TfmTestExpressionProps(QWidget *AParent = nullptr) : TvxQBPropertiesForm(AParent)
    {
        setWindowTitle(QStringLiteral("Expression"));
        auto *layout = new QVBoxLayout(this);
        eExpression = new QLineEdit(this);
        Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        layout->addWidget(eExpression);
        layout->addWidget(Buttons);
        // QDialog::accept is virtual, so connecting to the base method still runs an override in a
        // derived form.
        connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    }

    // A missing property reads as an empty string and clears the edit.
    void LoadProps() override { eExpression->setText(obj->property("Expression").toString()); }
    // Stores the text exactly as typed, not the parsed form.
    void SaveProps() override { obj->setProperty("Expression", eExpression->text()); }
    void CheckCanClose() override
    {
        QStringList errors;
        // The tree is needed only to learn whether parsing worked, and is freed on return. For "a
        // + 1" the method simply returns; for "a +" the pointer is null and the exception carries
        // the parser's messages, joined without a separator.
        std::unique_ptr<TSQLExpressionItem> parsed(SQLContext()->ParseExpression(eExpression->text(), &errors));
        if (!parsed)
            throw vxplatform::Exception(QStringLiteral("Invalid expression:") + errors.join(QString()));
    }
};
