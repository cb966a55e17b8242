#pragma once
// An SQL editor in an active window, bound to a builder with a small
// catalog (SQL-92 dialect, a metadata provider without a connection, so the
// catalog works offline), with background work on a manual clock that runs
// the work at once when the clock fires.

#include "common/vxScreenshots.h"
#include "dialects/sql92/vxSQL92SynProvider.h"
#include "dialects/vxStartup.h"
#include "editor/vxBackgroundJob.h"
#include "editor/widgets/vxSqlTextEditor.h"
#include "metadata/providers/vxFireDACMetadataProvider.h"
#include "metadata/vxMetadataContainer.h"
#include "model/vxQueryBuilderCore.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace sqleditortest {

class TSqlEditorTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartupSyntaxCore(); }

    void SetUp() override
    {
        Scheduler.SetRunWorkAtOnce(true);
        Syntax.SetSupportSchemas(true);
        MakeBuilder();

        Window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(Window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        Editor = new TvxSqlTextEditor(Window.get(), &Scheduler);
        Editor->TextEditorOptions()->SetFont(vxplatform::TFont(QStringLiteral("DejaVu Sans Mono"), 10));
        layout->addWidget(Editor);
        Window->resize(560, 300);
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
        Editor->setFocus();
        ASSERT_TRUE(Editor->hasFocus());
    }

    void TearDown() override
    {
        Window.reset();
        Builder.reset();
    }

    // sales.orders (with fields), sales.order_lines, sales.customers, the
    // view sales.order_totals and hr.staff; "sales" is the default schema.
    virtual void AddCatalog()
    {
        TvxMetadataContainer *catalog = Builder->MetadataContainer();
        catalog->SetDefaultSchemaNamesStr(QStringLiteral("sales"));
        TvxMetadataTable *orders = catalog->AddTable(QStringLiteral("sales.orders"));
        orders->SetLongDescription(QStringLiteral("Orders of the shops\\nOne row per order"));
        for (const char *field : {"id", "customer_id", "ordered_at", "total"})
            orders->Fields()->AddField(QString::fromLatin1(field));
        orders->Fields()->SetLoaded(true);
        catalog->AddTable(QStringLiteral("sales.order_lines"));
        catalog->AddTable(QStringLiteral("sales.customers"));
        catalog->AddView(QStringLiteral("sales.order_totals"));
        catalog->AddTable(QStringLiteral("hr.staff"));
    }

    // A new builder with the catalog below (not bound).
    void MakeBuilder()
    {
        Builder = std::make_unique<TvxQueryBuilderCore>();
        Builder->SetSyntaxProvider(&Syntax);
        Builder->SetMetadataProvider(&Metadata);
        Builder->MetadataContainer()->SetWorkOffline(true);
        AddCatalog();
    }

    void Bind() { Editor->SetQueryBuilder(Builder.get()); }

    // Types the text as key presses.
    void Type(const QString &AText) { QTest::keyClicks(Editor, AText); }
    void Key(Qt::Key AKey, Qt::KeyboardModifiers AModifiers = Qt::NoModifier)
    {
        QTest::keyClick(Editor, AKey, AModifiers);
    }
    // Lets the completion delay pass (and the work run).
    void Settle(int AMilliseconds = 400)
    {
        Scheduler.Advance(AMilliseconds);
        Scheduler.RunPendingWork();
        QApplication::processEvents();
    }
    void PutText(const QString &AText)
    {
        Editor->SetText(AText);
        Editor->SetSelection(AText.size() + 1, AText.size() + 1);
    }

    bool PopupShown() const { return Editor->IsSuggestionWindowVisible() && Editor->SuggestionWindow()->isVisible(); }

    QStringList Rows() const
    {
        QStringList rows;
        for (const TvxSuggestionItem &row : Editor->SuggestionWindow()->Items())
            rows << row.DisplayString;
        return rows;
    }

    // The editor's window with the pop-up and its tool-tip drawn where they stand.
    QImage Composite() const
    {
        QImage image = Window->grab().toImage();
        QPainter painter(&image);
        auto drawAt = [&](QWidget *AWidget) {
            if (!AWidget->isVisible())
                return;
            const QPoint at = Window->mapFromGlobal(AWidget->mapToGlobal(QPoint(0, 0)));
            painter.drawPixmap(at, AWidget->grab());
        };
        drawAt(Editor->SuggestionWindow());
        drawAt(Editor->SuggestionWindow()->ToolTip());
        return image;
    }

    void SaveComposite(const QString &AName) const
    {
        const QString path = vxScreenshotPath(AName);
        QDir().mkpath(QFileInfo(path).absolutePath());
        Composite().save(path, "PNG");
    }

    TvxManualJobScheduler Scheduler;
    TvxSQL92SyntaxProvider Syntax;
    TvxFireDACMetadataProvider Metadata;
    std::unique_ptr<TvxQueryBuilderCore> Builder;
    std::unique_ptr<QWidget> Window;
    TvxSqlTextEditor *Editor = nullptr;
};

} // namespace sqleditortest
