#pragma once
// What the language tests of the demo share: the program started on a copy
// of the sample database, a language switched through the Languages menu as
// a person does, and a reader of every text a window shows.

#include "common/test_paths.h"
#include "demo_sample.h"
#include <gtest/gtest.h>

#include "core/vxQBLocalizer.h"
#include "demo/CommonClasses.h"
#include "demo/fuZKDBuilder.h"
#include "demo/fuZKDDemoMain.h"
#include "demo/fuZKDForms.h"
#include "widgets/vxMenuAccelerators.h"
#include "demo/uSampleConnection.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>

#include <functional>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFont>
#include <QPalette>
#include <QTimer>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolBar>
#include <QTreeWidget>

namespace languagestest {

inline const QString kSample = (vxqbtest::BinaryDir() + QStringLiteral("/demo/sample.sqlite"));

inline void Settle()
{
    for (int i = 0; i < 6; ++i)
        QCoreApplication::processEvents();
}

// Chooses the language of that name in the main window's Languages menu.
inline bool ChooseLanguage(TMainForm *AMain, const QString &AName)
{
    AMain->BuildLanguagesMenu();
    for (QAction *item : AMain->miLanguages->actions())
        if (vxPlainMenuText(item->text()) == AName) {
            item->trigger();
            Settle();
            return true;
        }
    return false;
}

// One text as a person sees it, with the widget that shows it.
struct TShownText
{
    QString Where; // object path and what shows it ("TfmZKDOptions/PageControl tab 2")
    QString Text;
    bool Component = false; // shown by a widget of the components, not of the demo
};

// Reads every text a window shows: titles, captions, hints, tab and header
// texts, list and combo entries, menus and tool bars. Edited text (line
// edits, the SQL editor) is the user's and is not read.
class TTextReader
{
public:
    QList<TShownText> Texts;

    void ReadWindow(QWidget *ATop, const QString &AName)
    {
        Add(ATop, AName, QStringLiteral("window title"), ATop->windowTitle());
        for (QWidget *w : ATop->findChildren<QWidget *>())
            if (Shown(w, ATop))
                ReadWidget(w, AName + QLatin1Char('/') + Path(w, ATop));
    }

    void ReadMenu(QMenu *AMenu, const QString &AWhere, bool AComponent = false)
    {
        Add(AWhere, QStringLiteral("menu title"), AMenu->title(), AComponent);
        for (QAction *a : AMenu->actions())
            ReadAction(a, AWhere, AComponent);
    }

    void ReadAction(QAction *AAction, const QString &AWhere, bool AComponent = false)
    {
        if (AAction->isSeparator())
            return;
        const QString where = AWhere + QLatin1Char('/') + AAction->objectName();
        Add(where, QStringLiteral("action"), AAction->text(), AComponent);
        Add(where, QStringLiteral("hint"), AAction->toolTip(), AComponent);
        Add(where, QStringLiteral("status tip"), AAction->statusTip(), AComponent);
        if (AAction->menu())
            ReadMenu(AAction->menu(), where, AComponent);
    }

private:
    // Whether a person can see the widget, counting every page of a tab or
    // page stack as shown (the test turns the pages for them).
    static bool Shown(QWidget *AWidget, QWidget *ATop)
    {
        for (QWidget *w = AWidget; w && w != ATop; w = w->parentWidget()) {
            if (w->isHidden() && !qobject_cast<QStackedWidget *>(w->parentWidget()))
                return false;
            if (w->isWindow())
                return false;
        }
        return true;
    }

    static QString Path(QWidget *AWidget, QWidget *ATop)
    {
        QStringList parts;
        for (QWidget *w = AWidget; w && w != ATop; w = w->parentWidget())
            if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
                parts.prepend(w->objectName());
        parts.append(QString::fromLatin1(AWidget->metaObject()->className()));
        return parts.join(QLatin1Char('.'));
    }

    // Widgets of the components (and what they hold) are the library's texts.
    static bool IsComponent(QWidget *AWidget)
    {
        for (QWidget *w = AWidget; w; w = w->parentWidget()) {
            const QString name = QString::fromLatin1(w->metaObject()->className());
            if (name.startsWith(QLatin1String("Tvx")) || name.startsWith(QLatin1String("TfVx")))
                return true;
        }
        return false;
    }

    void Add(QWidget *AWidget, const QString &AWhere, const QString &AWhat, const QString &AText)
    {
        Add(AWhere, AWhat, AText, IsComponent(AWidget));
    }

    void Add(const QString &AWhere, const QString &AWhat, const QString &AText, bool AComponent)
    {
        if (!AText.trimmed().isEmpty())
            Texts.append({AWhere + QLatin1Char(' ') + AWhat, AText, AComponent});
    }

    void ReadWidget(QWidget *w, const QString &AWhere)
    {
        Add(w, AWhere, QStringLiteral("hint"), w->toolTip());
        Add(w, AWhere, QStringLiteral("status tip"), w->statusTip());
        if (auto *label = qobject_cast<QLabel *>(w)) {
            QString text = label->text();
            if (Qt::mightBeRichText(text))
                text = QTextDocumentFragment::fromHtml(text).toPlainText();
            Add(w, AWhere, QStringLiteral("text"), text);
        } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            Add(w, AWhere, QStringLiteral("text"), button->text());
        } else if (auto *group = qobject_cast<QGroupBox *>(w)) {
            Add(w, AWhere, QStringLiteral("title"), group->title());
        } else if (auto *tabs = qobject_cast<QTabBar *>(w)) {
            for (int i = 0; i < tabs->count(); ++i) {
                Add(w, AWhere, QStringLiteral("tab %1").arg(i), tabs->tabText(i));
                Add(w, AWhere, QStringLiteral("tab %1 hint").arg(i), tabs->tabToolTip(i));
            }
        } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            if (!combo->isEditable())
                for (int i = 0; i < combo->count(); ++i)
                    Add(w, AWhere, QStringLiteral("item %1").arg(i), combo->itemText(i));
        } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            Add(w, AWhere, QStringLiteral("placeholder"), edit->placeholderText());
        } else if (auto *menuBar = qobject_cast<QMenuBar *>(w)) {
            for (QAction *a : menuBar->actions())
                if (a->menu())
                    ReadMenu(a->menu(), AWhere, IsComponent(w));
        } else if (auto *bar = qobject_cast<QToolBar *>(w)) {
            Add(w, AWhere, QStringLiteral("title"), bar->windowTitle());
            for (QAction *a : bar->actions())
                ReadAction(a, AWhere, IsComponent(w));
        } else if (auto *view = qobject_cast<QAbstractItemView *>(w)) {
            ReadView(view, AWhere);
        }
    }

    void ReadView(QAbstractItemView *AView, const QString &AWhere)
    {
        QAbstractItemModel *model = AView->model();
        if (!model)
            return;
        // Header texts, where the view shows a header.
        const auto readHeader = [&](QHeaderView *AHeader, Qt::Orientation AOrientation, int ACount) {
            if (!AHeader || AHeader->isHidden())
                return;
            for (int i = 0; i < ACount; ++i)
                if (!AHeader->isSectionHidden(i))
                    Add(AView, AWhere, QStringLiteral("header %1").arg(i),
                        model->headerData(i, AOrientation, Qt::DisplayRole).toString());
        };
        const QList<QHeaderView *> headers = AView->findChildren<QHeaderView *>(Qt::FindDirectChildrenOnly);
        for (QHeaderView *header : headers)
            readHeader(header, header->orientation(),
                       header->orientation() == Qt::Horizontal ? model->columnCount() : 0);
        // Items of lists and trees; table cells are data.
        if (qobject_cast<QListWidget *>(AView) || qobject_cast<QTreeWidget *>(AView)) {
            const std::function<void(const QModelIndex &, const QString &)> items = [&](const QModelIndex &AParent,
                                                                                         const QString &APath) {
                for (int r = 0; r < model->rowCount(AParent); ++r)
                    for (int c = 0; c < model->columnCount(AParent); ++c) {
                        const QModelIndex index = model->index(r, c, AParent);
                        const QString path = APath + QStringLiteral(" %1:%2").arg(r).arg(c);
                        Add(AView, AWhere, QStringLiteral("item") + path, index.data(Qt::DisplayRole).toString());
                        Add(AView, AWhere, QStringLiteral("item hint") + path, index.data(Qt::ToolTipRole).toString());
                        if (c == 0)
                            items(index, path);
                    }
            };
            items(QModelIndex(), QString());
        }
    }
};

// A dark palette as desktop themes give it.
inline QPalette DarkPalette()
{
    const QColor window(0x35, 0x35, 0x35);
    QPalette p(window, window);
    p.setColor(QPalette::Base, QColor(0x23, 0x23, 0x23));
    p.setColor(QPalette::AlternateBase, QColor(0x2d, 0x2d, 0x2d));
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::Button, window);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(role, QColor(0xe8, 0xe8, 0xe8));
    p.setColor(QPalette::ToolTipBase, QColor(0x20, 0x20, 0x20));
    p.setColor(QPalette::ToolTipText, QColor(0xe8, 0xe8, 0xe8));
    p.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x6c, 0xb6, 0xff));
    p.setColor(QPalette::PlaceholderText, QColor(0x90, 0x90, 0x90));
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(0x80, 0x80, 0x80));
    return p;
}

// The application's palette for the life of the object.
class TPaletteScope
{
public:
    explicit TPaletteScope(const QPalette &APalette) : fOriginal(QApplication::palette())
    {
        QApplication::setPalette(APalette);
        Settle();
    }
    ~TPaletteScope()
    {
        QApplication::setPalette(fOriginal);
        Settle();
    }

private:
    QPalette fOriginal;
};

// The application's font at APoints points for the life of the object.
class TFontScope
{
public:
    explicit TFontScope(int APoints) : fOriginal(QApplication::font())
    {
        QFont font = fOriginal;
        font.setPointSize(APoints);
        QApplication::setFont(font);
        Settle();
    }
    ~TFontScope()
    {
        QApplication::setFont(fOriginal);
        Settle();
    }

private:
    QFont fOriginal;
};

// Runs AOpen, which shows a modal dialog and waits for it, as a command of
// the program does; while the dialog is open AWhile gets it, then the
// dialog is closed (rejected). False when no modal dialog came.
inline bool WhileModal(const std::function<void()> &AOpen, const std::function<void(QDialog *)> &AWhile)
{
    bool seen = false;
    QTimer poll;
    poll.setInterval(20);
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) {
            if (clock.elapsed() > 10000)
                poll.stop();
            return;
        }
        poll.stop();
        seen = true;
        // Checked once it is on the screen with its layout done, as a person sees it.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        Settle();
        AWhile(dialog);
        dialog->reject();
    });
    poll.start();
    AOpen();
    poll.stop();
    Settle();
    return seen;
}

// The program on a copy of the sample database, as it starts the first time.
class TDemoFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFile::exists(kSample)) << "build the demo's sample first (vxqb_demo_sample)";
        ASSERT_TRUE(Temp.isValid());
        Database = Temp.filePath(QStringLiteral("sample.sqlite"));
        ASSERT_TRUE(QFile::copy(kSample, Database));
        SetConnectionsFile(Temp.filePath(QStringLiteral("connections.ini")));
        Factory = zkddemo::RegisterSampleConnection(Database, Temp.filePath(QStringLiteral("connections.ini")));
        ASSERT_NE(Factory, nullptr);
        zkddemo::Prompts().ShowMessage = [this](const QString &AText) { Messages << AText; };
        zkddemo::Prompts().Confirm = [](const QString &) { return false; };
        zkddemo::Prompts().SyntaxParams = [](QObject *) { return false; };
        zkddemo::CreateProcessForms();
        Main = zkddemo::MainForm();
        Main->ModalStatistics = false;
        Main->resize(1280, 860);
        Main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Main));
        Main->activateWindow();
    }
    void TearDown() override
    {
        LanguageManager()->SetCurrentLanguageIndex(-1);
        zkddemo::FreeProcessForms();
        zkddemo::Prompts() = {};
        SetConnectionsFile(QString());
    }
    TfmZKDBuilder *Open()
    {
        TfmZKDBuilder *w = Main->OpenQuery(QStringLiteral("Noname1"), zkddemo::SampleConnectionName(), Factory, false);
        Settle();
        return w;
    }

    QTemporaryDir Temp;
    QString Database;
    TZKDBaseConnectionFactory *Factory = nullptr;
    TMainForm *Main = nullptr;
    QStringList Messages;
};

} // namespace languagestest
