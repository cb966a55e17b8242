// The program as a person sees it: colours that follow a dark palette and
// stay readable, windows that fit the screen, the reading direction after a
// right-to-left language, the design pane's boxes and union bar, numbers in
// the result grid, error boxes and the status bar. Screenshots of the main
// window with a three-table query and of the connection dialog, in a light
// and a dark palette, in English, German and Farsi, go to
// build/screenshots/look/ (and scale2/look/ at twice the pixel ratio).

#include <gtest/gtest.h>

#include "builder/vxQBDatasourceControl.h"
#include "builder/vxQBFieldsList.h"
#include "builder/vxQBLinkControl.h"
#include "builder/vxQBSelectListControl.h"
#include "builder/vxQBTreeViews.h"
#include "builder/vxQBWorkArea.h"
#include "builder/vxQueryBuilder.h"
#include "builder/vxQueryTabSheets.h"
#include "common/vxScreenshots.h"
#include "common/vxTextFits.h"
#include "demo/fuZKDConnect.h"
#include "demo/fuZKDEditConnection.h"
#include "demo/fuZKDForms.h"
#include "demo/fuZKDMetadata.h"
#include "demo/fuZKDOptions.h"
#include "editor/vxSqlTextEditorOptions.h"
#include "editor/vxTextEditorOptions.h"
#include "editor/widgets/vxSqlTextEditor.h"
#include "editor/widgets/vxSuggestionWindow.h"
#include "editor/widgets/vxTextEditorGutter.h"
#include "languages_fixture.h"
#include "metadata/vxMetadataObjects.h"
#include "model/vxDatasource.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxQueryBuilderOptions.h"
#include "model/vxSelectList.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"
#include "widgets/vxQBGraphics.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QFileInfo>
#include <QHelpEvent>
#include <QPainter>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QStatusBar>
#include <QStyleOptionButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidgetItemIterator>

#include <cmath>

using namespace languagestest;

namespace {

const QString kThreeTables = QStringLiteral(
    "SELECT c.company_name, o.order_date, o.freight, e.last_name FROM customers c "
    "INNER JOIN orders o ON o.customer_id = c.customer_id "
    "INNER JOIN employees e ON e.employee_id = o.employee_id WHERE c.city = 'Berlin'");

// The relative luminance of a colour and the contrast ratio of two (as the
// web's accessibility guidelines define them).
double Luminance(const QColor &AColor)
{
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const QColor rgb = AColor.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

double Contrast(const QColor &A, const QColor &B)
{
    const double a = Luminance(A);
    const double b = Luminance(B);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// What a person sees in a part of an image: the commonest colour is the
// ground; the ink is the pixel that stands out from it most. Returns the
// contrast of the two.
double InkContrast(const QImage &AImage, const QRect &ARect, QColor *AGround = nullptr, QColor *AInk = nullptr)
{
    const QImage image = AImage.convertToFormat(QImage::Format_RGB32);
    const QRect r = ARect.intersected(image.rect());
    QHash<QRgb, int> counts;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb ground = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            ground = it.key();
        }
    double best = 1.0;
    QRgb ink = ground;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double c = Contrast(QColor(ground), QColor(it.key()));
        if (c > best) {
            best = c;
            ink = it.key();
        }
    }
    if (AGround)
        *AGround = QColor(ground);
    if (AInk)
        *AInk = QColor(ink);
    return best;
}

class DemoLook : public TDemoFixture
{
protected:
    static TvxUnionSubQuery *Member(TfmZKDBuilder *AWindow)
    {
        return AWindow->QueryBuilder->Query()->ActiveUnionSubquery();
    }
    static QList<TvxDatasource *> Sources(TfmZKDBuilder *AWindow)
    {
        return Member(AWindow)->FromClause()->GetDatasources();
    }
    static TvxQueryBuilderDataSourceControl *Box(TvxDatasource *ADatasource)
    {
        return ADatasource ? dynamic_cast<TvxQueryBuilderDataSourceControl *>(ADatasource->DSControl()) : nullptr;
    }
    static TvxQueryBuilderSelectListControl *Grid(TfmZKDBuilder *AWindow)
    {
        return qobject_cast<TvxQueryBuilderSelectListControl *>(Member(AWindow)->SelectList()->SelectListControl());
    }
    static QWidget *Canvas(TfmZKDBuilder *AWindow)
    {
        return qobject_cast<TvxUnionSubQueryTabSheet *>(Member(AWindow)->UnionPage())->WorkArea()->WorkArea();
    }
    static QTreeWidgetItem *TreeNode(TfmZKDBuilder *AWindow, const QString &AName)
    {
        TvxTreeViewMetadata *tree = AWindow->QueryBuilder->MetadataTree();
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            TvxMetadataObject *object = TvxTreeViewMetadata::NodeMetadataObject(*it);
            if (object && object->NameStrNotQuoted() == AName)
                return *it;
        }
        return nullptr;
    }
    // Drags the metadata tree's node of AName onto the design pane at APoint.
    static void DragFromTree(TfmZKDBuilder *AWindow, const QString &AName, const QPoint &APoint)
    {
        QTreeWidgetItem *node = TreeNode(AWindow, AName);
        ASSERT_NE(node, nullptr) << AName.toStdString();
        std::unique_ptr<QMimeData> data(AWindow->QueryBuilder->MetadataTree()->CreateDragData(node));
        QWidget *canvas = Canvas(AWindow);
        QDragEnterEvent enter(APoint, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &enter);
        QDragMoveEvent move(APoint, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
        ASSERT_TRUE(move.isAccepted());
        QDropEvent drop(QPointF(APoint), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &drop);
        Settle();
    }
    // A query window with the three-table query.
    TfmZKDBuilder *OpenThreeTables()
    {
        TfmZKDBuilder *w = Open();
        if (!w)
            return nullptr;
        w->QueryBuilder->Core()->SetSQL(kThreeTables);
        Settle();
        return w;
    }
};

// --- colours ------------------------------------------------------------------------------------

// Every element a person reads on the design pane, in the columns grid and in
// the SQL editor stands out from its ground by at least 3:1, in the light
// palette, after the palette turned dark with the window open, and after it
// turned light again.
TEST_F(DemoLook, ColoursFollowTheLivePaletteAndStayReadable)
{
    TfmZKDBuilder *w = OpenThreeTables();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(Sources(w).size(), 3);
    w->sqlEditor->SetText(w->QueryBuilder->Core()->SQL());
    Settle();

    const auto check = [&](const char *APalette) {
        SCOPED_TRACE(APalette);
        Settle();
        // Box captions.
        for (TvxDatasource *ds : Sources(w)) {
            TvxQueryBuilderDataSourceControl *box = Box(ds);
            ASSERT_NE(box, nullptr);
            const QImage image = box->grab().toImage();
            const qreal ratio = image.devicePixelRatio();
            const QRect caption = box->CaptionRect();
            // The caption's text, past the icon and short of the close button.
            const QRect text(QRectF((caption.left() + caption.width() * 0.3) * ratio, caption.top() * ratio,
                                    caption.width() * 0.3 * ratio, caption.height() * ratio)
                                 .toRect());
            QColor ground, ink;
            EXPECT_GE(InkContrast(image, text, &ground, &ink), 3.0)
                << "caption of " << ds->NameInQuery().toStdString() << ": " << ink.name().toStdString() << " on "
                << ground.name().toStdString();
        }
        // An unticked check box of a box's fields list.
        TvxQueryBuilderDataSourceControl *customers = Box(Sources(w).value(0));
        ASSERT_NE(customers, nullptr);
        TvxQueryBuilderDatasourceFieldsList *list = customers->FieldsList();
        int unticked = -1;
        for (int i = 0; i < list->Count() && unticked < 0; ++i)
            if (list->item(i)->text() == QLatin1String("phone"))
                unticked = i;
        ASSERT_GE(unticked, 0);
        {
            const QImage image = list->viewport()->grab().toImage();
            const qreal ratio = image.devicePixelRatio();
            const QRect row = list->ItemRect(unticked);
            const QRect check(QRectF(row.left() * ratio, row.top() * ratio, list->CheckWidth() * ratio,
                                     row.height() * ratio)
                                  .toRect());
            QColor ground, ink;
            EXPECT_GE(InkContrast(image, check, &ground, &ink), 3.0)
                << "unticked field: " << ink.name().toStdString() << " on " << ground.name().toStdString();
        }
        // The grid's unticked output box (the criteria's row).
        TvxQueryBuilderSelectListControl *grid = Grid(w);
        ASSERT_NE(grid, nullptr);
        int criteriaRow = -1;
        for (int i = 0; i < Member(w)->SelectList()->Count(); ++i)
            if (!Member(w)->SelectList()->Items(i)->Select())
                criteriaRow = i + 1;
        ASSERT_GT(criteriaRow, 0);
        {
            const QImage image = grid->viewport()->grab().toImage();
            const qreal ratio = image.devicePixelRatio();
            const QRect cell = grid->CellRect(grid->SelectColumnNum(), criteriaRow);
            QColor ground, ink;
            EXPECT_GE(InkContrast(image, QRectF(QRectF(cell).topLeft() * ratio, QRectF(cell).size() * ratio).toRect(),
                                  &ground, &ink),
                      3.0)
                << "unticked grid box: " << ink.name().toStdString() << " on " << ground.name().toStdString();
        }
        // The link lines, in the middle of each link's window.
        QWidget *canvas = Canvas(w);
        const QImage pane = canvas->grab().toImage();
        const qreal ratio = pane.devicePixelRatio();
        const QList<TvxQueryBuilderLinkControl *> links = canvas->findChildren<TvxQueryBuilderLinkControl *>();
        ASSERT_EQ(links.size(), 2);
        for (TvxQueryBuilderLinkControl *link : links) {
            const QRect g = link->geometry();
            const QRectF middle(g.left() + g.width() / 4.0, g.top(), g.width() / 2.0, g.height());
            QColor ground, ink;
            EXPECT_GE(InkContrast(pane, QRectF(middle.topLeft() * ratio, middle.size() * ratio).toRect(), &ground, &ink),
                      3.0)
                << "link line: " << ink.name().toStdString() << " on " << ground.name().toStdString();
        }
        // The gutter's line numbers.
        TvxTextEditorGutter *gutter = w->sqlEditor->Gutter();
        ASSERT_NE(gutter, nullptr);
        ASSERT_GT(gutter->Width(), 0);
        {
            const QImage image = w->sqlEditor->viewport()->grab().toImage();
            const qreal r = image.devicePixelRatio();
            const int left = w->sqlEditor->isRightToLeft() ? w->sqlEditor->viewport()->width() - gutter->Width() : 0;
            const QRect strip(QRectF(left * r, 0, gutter->Width() * r, w->sqlEditor->viewport()->height() * r).toRect());
            QColor ground, ink;
            EXPECT_GE(InkContrast(image, strip, &ground, &ink), 3.0)
                << "line numbers: " << ink.name().toStdString() << " on " << ground.name().toStdString();
        }
        // The SQL text in each of its colours, on the editor's ground.
        const QColor back = vxColor(w->sqlEditor->TextEditorOptions()->Colors()->BackColor());
        const TvxSqlTextEditorColorProperties *colors = w->sqlEditor->SqlTextEditorOptions()->Colors();
        const struct
        {
            const char *What;
            vxplatform::TColor Color;
        } texts[] = {{"text", w->sqlEditor->TextEditorOptions()->Colors()->TextColor()},
                     {"keywords", colors->KeywordColor()},
                     {"functions", colors->FunctionColor()},
                     {"comments", colors->CommentColor()},
                     {"strings", colors->StringColor()},
                     {"numbers", colors->NumberColor()}};
        for (const auto &t : texts)
            EXPECT_GE(Contrast(vxColor(t.Color), back), 3.0)
                << t.What << ": " << vxColor(t.Color).name().toStdString() << " on " << back.name().toStdString();
    };

    check("light");
    {
        TPaletteScope dark(DarkPalette());
        check("dark");
        demotest::SaveShot(Main, QStringLiteral("look/colours-dark"));
    }
    check("light again");
    // Back on the light palette the fixed colours are the components' own.
    EXPECT_EQ(w->sqlEditor->SqlTextEditorOptions()->Colors()->KeywordColor(), vxplatform::clBlue);
    EXPECT_EQ(w->sqlEditor->TextEditorOptions()->LineNumbersProperties()->TextColor(), vxplatform::clBlack);
}

// Whether the word of ALength characters at the 0-based AOffset of the SQL
// editor's text is drawn in AColor: the cores of its glyphs are that colour.
bool WordDrawnIn(TvxSqlTextEditor *AEditor, int AOffset, int ALength, const QColor &AColor)
{
    // The caret's offsets count from 1.
    AEditor->Caret()->SetOffset(AOffset + 1);
    AEditor->ScrollToCaret();
    Settle();
    const QRect caret = AEditor->CaretRect();
    const int width = QFontMetrics(AEditor->viewport()->font()).horizontalAdvance(QString(ALength, QLatin1Char('M')));
    const QImage image = AEditor->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal r = image.devicePixelRatio();
    const QRect word = QRectF(caret.left() * r, caret.top() * r, width * r, caret.height() * r).toRect();
    for (int y = word.top(); y <= word.bottom(); ++y)
        for (int x = word.left(); x <= word.right(); ++x) {
            if (!image.rect().contains(x, y))
                continue;
            const QColor c(image.pixel(x, y));
            if (std::abs(c.red() - AColor.red()) + std::abs(c.green() - AColor.green()) +
                    std::abs(c.blue() - AColor.blue()) <=
                48)
                return true;
        }
    return false;
}

// The SQL text takes its colours, as a person sees them a moment after the
// change, whatever put it there: the builder, typing, the builder's rewrite
// when the editor is left, a file, and a palette turned dark.
TEST_F(DemoLook, SqlTextIsColouredAfterEditsLoadsAndPaletteChanges)
{
    TfmZKDBuilder *w = Open();
    ASSERT_NE(w, nullptr);
    TvxSqlTextEditor *editor = w->sqlEditor;
    const auto keyword = [&] { return vxColor(editor->SqlTextEditorOptions()->Colors()->KeywordColor()); };
    const auto comment = [&] { return vxColor(editor->SqlTextEditorOptions()->Colors()->CommentColor()); };
    const auto at = [&](const QString &AWord) {
        return int(editor->Text().indexOf(AWord, 0, Qt::CaseInsensitive));
    };

    // Written by the builder.
    w->QueryBuilder->Core()->SetSQL(kThreeTables);
    demotest::WaitForSqlColours(Main);
    ASSERT_EQ(at(QStringLiteral("Select")), 0) << editor->Text().toStdString();
    EXPECT_TRUE(WordDrawnIn(editor, 0, 6, keyword())) << "after the builder wrote the text";

    // Typed by hand, the editor still focused.
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, "ORDER BY c.city");
    editor->SuggestionController()->CancelSuggestions();
    demotest::WaitForSqlColours(Main);
    ASSERT_GT(at(QStringLiteral("ORDER BY")), 0);
    EXPECT_TRUE(WordDrawnIn(editor, at(QStringLiteral("ORDER BY")), 5, keyword())) << "after typing";

    // Rewritten by the builder when the editor is left.
    w->QueryBuilder->setFocus();
    Settle();
    ASSERT_GT(at(QStringLiteral("Order By")), 0) << editor->Text().toStdString();
    demotest::WaitForSqlColours(Main);
    EXPECT_TRUE(WordDrawnIn(editor, at(QStringLiteral("Order By")), 5, keyword())) << "after the rewrite";
    vxSaveScreenshot(editor, QStringLiteral("look/sql-colours-rewritten"));

    // Read from a file.
    const QString file = Temp.filePath(QStringLiteral("query.sql"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("SELECT o.freight -- the freight\nFROM orders o");
    }
    w->ReadSQLFromFile(file);
    demotest::WaitForSqlColours(Main);
    ASSERT_EQ(editor->Text(), QStringLiteral("SELECT o.freight -- the freight\nFROM orders o"));
    EXPECT_TRUE(WordDrawnIn(editor, at(QStringLiteral("FROM")), 4, keyword())) << "after loading a file";
    vxSaveScreenshot(editor, QStringLiteral("look/sql-colours-loaded"));
    EXPECT_TRUE(WordDrawnIn(editor, at(QStringLiteral("--")), 8, comment())) << "a comment, after loading";

    // The palette turned dark: the light counterparts are drawn.
    {
        TPaletteScope dark(DarkPalette());
        demotest::WaitForSqlColours(Main);
        EXPECT_NE(keyword(), QColor(Qt::blue));
        EXPECT_TRUE(WordDrawnIn(editor, at(QStringLiteral("FROM")), 4, keyword())) << "on the dark palette";
        EXPECT_TRUE(WordDrawnIn(editor, 0, 6, keyword())) << "on the dark palette";
        vxSaveScreenshot(editor, QStringLiteral("look/sql-colours-dark"));
    }
    demotest::WaitForSqlColours(Main);
    EXPECT_TRUE(WordDrawnIn(editor, 0, 6, keyword())) << "light again";
}

// The contrast of a check box's outline against the ground around it, from
// the grabbed pixels of its window: the ground is the commonest colour of a
// ring just outside the box, the outline the commonest colour of the box's
// outermost ring of pixels (or of the one inside it, whichever stands out
// more).
double CheckBoxOutlineContrast(QCheckBox *ABox, const QImage &AWindow, QColor *AGround, QColor *AOutline)
{
    QStyleOptionButton option;
    option.initFrom(ABox);
    option.text = ABox->text();
    option.state |= ABox->isChecked() ? QStyle::State_On : QStyle::State_Off;
    const QRect indicator = ABox->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, ABox);
    const qreal ratio = AWindow.devicePixelRatio();
    const QPoint at = ABox->mapTo(ABox->window(), indicator.topLeft());
    const QRect r = QRectF(QPointF(at) * ratio, QSizeF(indicator.size()) * ratio).toRect();
    const QImage image = AWindow.convertToFormat(QImage::Format_RGB32);
    const auto commonest = [&image](const QRect &AOuter, const QRect &AInner) {
        QHash<QRgb, int> counts;
        for (int y = AOuter.top(); y <= AOuter.bottom(); ++y)
            for (int x = AOuter.left(); x <= AOuter.right(); ++x)
                if (image.rect().contains(x, y) && !AInner.contains(x, y))
                    ++counts[image.pixel(x, y)];
        QRgb best = 0;
        int most = -1;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > most) {
                most = it.value();
                best = it.key();
            }
        return QColor(best);
    };
    const int gap = int(std::ceil(ratio));
    const QColor ground = commonest(r.adjusted(-3 * gap, -3 * gap, 3 * gap, 3 * gap), r.adjusted(-gap, -gap, gap, gap));
    double contrast = 0;
    QColor outline;
    for (int inset = 0; inset < 2; ++inset) {
        const QRect ring = r.adjusted(inset, inset, -inset, -inset);
        const QColor c = commonest(ring, ring.adjusted(1, 1, -1, -1));
        if (Contrast(c, ground) > contrast) {
            contrast = Contrast(c, ground);
            outline = c;
        }
    }
    if (AGround)
        *AGround = ground;
    if (AOutline)
        *AOutline = outline;
    return contrast;
}

// Every unticked check box of the demo's dialogs (the connection dialog
// and the dialogs of a connection, the options, the metadata dialog)
// stands out from its ground by at least 3:1, on a dark palette and on a
// light one.
TEST_F(DemoLook, UntickedCheckBoxesOfTheDialogsStandOut)
{
    int unticked = 0;
    const auto check = [&unticked](QWidget *ADialog, const QString &AName) {
        SCOPED_TRACE(AName.toStdString());
        ADialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(ADialog));
        Settle();
        const QImage image = ADialog->grab().toImage();
        for (QCheckBox *box : ADialog->findChildren<QCheckBox *>()) {
            if (!box->isVisibleTo(ADialog) || box->isChecked())
                continue;
            ++unticked;
            QColor ground, outline;
            EXPECT_GE(CheckBoxOutlineContrast(box, image, &ground, &outline), 3.0)
                << box->objectName().toStdString() << " \"" << box->text().toStdString() << "\": "
                << outline.name().toStdString() << " on " << ground.name().toStdString();
        }
        vxSaveScreenshot(ADialog, QStringLiteral("look/check-boxes-") + AName);
        ADialog->hide();
    };
    for (const bool dark : {true, false}) {
        std::unique_ptr<TPaletteScope> palette;
        if (dark)
            palette = std::make_unique<TPaletteScope>(DarkPalette());
        const QString suffix = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        {
            TfmZKDConnect connect(Main);
            for (int page = 0; page < connect.pcConnType->count(); ++page) {
                connect.pcConnType->setCurrentIndex(page);
                if (connect.LoginPromptOf(page))
                    check(&connect, QStringLiteral("connect-%1").arg(page) + suffix);
            }
        }
        {
            TfmZKDEditConnection edit(Main, ctFireDAC);
            check(&edit, QStringLiteral("edit-connection") + suffix);
        }
        check(zkddemo::MetadataDialog(), QStringLiteral("metadata") + suffix);
        check(zkddemo::OptionsDialog(), QStringLiteral("options") + suffix);
    }
    EXPECT_GE(unticked, 6) << "the connection dialog's pages, the connection's and the options' boxes";
}

// A colour the person chose is never replaced on a dark palette.
TEST_F(DemoLook, ChosenColoursStayOnADarkPalette)
{
    TfmZKDBuilder *w = Open();
    ASSERT_NE(w, nullptr);
    const vxplatform::TColor chosen = vxplatform::TColor(0x00a0f0);
    w->sqlEditor->SqlTextEditorOptions()->Colors()->SetKeywordColor(chosen);
    TPaletteScope dark(DarkPalette());
    EXPECT_EQ(w->sqlEditor->SqlTextEditorOptions()->Colors()->KeywordColor(), chosen);
    EXPECT_NE(w->sqlEditor->SqlTextEditorOptions()->Colors()->FunctionColor(), vxplatform::clPurple);
}

// --- the screen -------------------------------------------------------------------------------

// Each window and dialog fits the screen's available area, frame included,
// when it is first shown.
void ExpectFits(QWidget *AWindow, const QString &AName)
{
    AWindow->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(AWindow));
    Settle();
    const QRect available = AWindow->screen()->availableGeometry();
    EXPECT_TRUE(available.contains(AWindow->frameGeometry()))
        << AName.toStdString() << " at " << AWindow->frameGeometry().x() << "," << AWindow->frameGeometry().y() << " "
        << AWindow->frameGeometry().width() << "x" << AWindow->frameGeometry().height() << " on "
        << available.width() << "x" << available.height();
}

// At twice the pixel ratio a 1600 x 1000 screen has 800 x 500 logical
// pixels: the main window made as the program makes it, and each dialog, fit.
TEST(DemoScreen, Scale2WindowsFitTheScreen)
{
    if (!vxIsScale2Run())
        GTEST_SKIP() << "runs in test_demo_scale2 (QT_SCALE_FACTOR=2)";
    ASSERT_LE(QGuiApplication::primaryScreen()->availableGeometry().width(), 800);
    zkddemo::Prompts().ShowMessage = [](const QString &) {};
    zkddemo::CreateProcessForms();
    TMainForm *main = zkddemo::MainForm();
    ExpectFits(main, QStringLiteral("main window"));
    ExpectFits(zkddemo::OptionsDialog(), QStringLiteral("options"));
    ExpectFits(zkddemo::MetadataDialog(), QStringLiteral("metadata"));
    {
        TfmZKDConnect connect(main);
        ExpectFits(&connect, QStringLiteral("connect"));
    }
    {
        TfmZKDEditConnection edit(main, ctFireDAC);
        ExpectFits(&edit, QStringLiteral("edit connection"));
    }
    zkddemo::FreeProcessForms();
    zkddemo::Prompts() = {};
}

// A window larger than the screen is made to fit and moved inside; one that
// fits keeps its size and place.
TEST(DemoScreen, FitToScreenShrinksAndMovesInside)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget big;
    big.setMinimumSize(available.width() + 100, 50);
    big.resize(available.width() + 200, available.height() + 200);
    big.move(available.right() - 50, available.top() + 10);
    zkddemo::FitToScreen(&big);
    EXPECT_LE(big.width(), available.width());
    EXPECT_LE(big.height(), available.height());
    EXPECT_LE(big.minimumWidth(), available.width());
    EXPECT_TRUE(available.contains(QRect(big.pos(), big.size())));
    QWidget small;
    small.resize(200, 100);
    small.move(available.topLeft() + QPoint(30, 40));
    zkddemo::FitToScreen(&small);
    EXPECT_EQ(small.size(), QSize(200, 100));
    EXPECT_EQ(small.pos(), available.topLeft() + QPoint(30, 40));
}

// --- reading direction ----------------------------------------------------------------------------

// After a right-to-left language and back, every open window and each of
// its parts reads left to right again.
TEST_F(DemoLook, OpenWindowsFollowTheDirectionBackFromARightToLeftLanguage)
{
    TfmZKDBuilder *first = OpenThreeTables();
    ASSERT_NE(first, nullptr);
    TfmZKDBuilder *second = Open();
    ASSERT_NE(second, nullptr);
    const auto mirrored = [](QWidget *ATop, Qt::LayoutDirection AWanted) {
        QStringList wrong;
        if (ATop->layoutDirection() != AWanted)
            wrong << QString::fromLatin1(ATop->metaObject()->className());
        for (QWidget *child : ATop->findChildren<QWidget *>())
            if (child->layoutDirection() != AWanted)
                wrong << child->objectName() + QLatin1Char(' ') + QString::fromLatin1(child->metaObject()->className());
        wrong.removeDuplicates();
        return wrong;
    };
    ASSERT_TRUE(ChooseLanguage(Main, QStringLiteral("Farsi")));
    for (QMdiSubWindow *sub : Main->MdiArea()->subWindowList()) {
        EXPECT_EQ(sub->layoutDirection(), Qt::RightToLeft);
        EXPECT_EQ(sub->widget()->layoutDirection(), Qt::RightToLeft);
    }
    demotest::SaveShot(Main, QStringLiteral("look/direction-farsi"));
    Main->miDefault->trigger();
    Settle();
    for (QMdiSubWindow *sub : Main->MdiArea()->subWindowList())
        EXPECT_EQ(mirrored(sub, Qt::LeftToRight), QStringList()) << "back in the default language";
    EXPECT_EQ(mirrored(Main, Qt::LeftToRight), QStringList());
    ASSERT_TRUE(ChooseLanguage(Main, QStringLiteral("German")));
    for (QMdiSubWindow *sub : Main->MdiArea()->subWindowList())
        EXPECT_EQ(mirrored(sub, Qt::LeftToRight), QStringList()) << "in German";
    demotest::SaveShot(Main, QStringLiteral("look/direction-back"));
}

// --- the design pane -------------------------------------------------------------------------------

// A box dragged from the tree or added by a double-click is as wide as the
// option asks (frame included) and captioned by its name alone, although
// its name holds the default database the SQL leaves out ("orders", not
// "orders (orders)"); one from SQL without an alias the same; one with an
// alias "alias (name)". With every prefix written the caption names the
// database too.
TEST_F(DemoLook, NewBoxesTakeTheDefaultWidthAndTheirName)
{
    TfmZKDBuilder *w = Open();
    ASSERT_NE(w, nullptr);
    TvxQueryBuilderCore *core = w->QueryBuilder->Core();
    const int wanted = ScaleByDPI(core->DatasourceOptions()->DefaultTableWidth());
    DragFromTree(w, QStringLiteral("orders"), QPoint(30, 30));
    ASSERT_EQ(Sources(w).size(), 1);
    TvxDatasource *dragged = Sources(w).value(0);
    EXPECT_EQ(Box(dragged)->width(), wanted);
    EXPECT_EQ(dragged->Alias(), QString()) << "a dragged table gets no alias";
    EXPECT_EQ(dragged->Caption(), QStringLiteral("orders") + QChar(0x200E));

    // A double-click in the tree.
    QTreeWidgetItem *node = TreeNode(w, QStringLiteral("customers"));
    ASSERT_NE(node, nullptr);
    TvxTreeViewMetadata *tree = w->QueryBuilder->MetadataTree();
    tree->scrollToItem(node);
    tree->setCurrentItem(node);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(node).center());
    Settle();
    ASSERT_EQ(Sources(w).size(), 2);
    TvxDatasource *clicked = Sources(w).value(1);
    EXPECT_EQ(Box(clicked)->width(), wanted);
    EXPECT_EQ(clicked->Caption(), QStringLiteral("customers") + QChar(0x200E));
    EXPECT_EQ(Box(clicked)->GetCaption(), clicked->Caption()) << "the box shows it";

    // The builder writes the database too: so does the caption, read again
    // and again from the catalog object's name.
    core->SetObjectPrefixSkipping(opsSkipNone);
    Settle();
    for (int i = 0; i < 2; ++i) {
        dragged->UpdateCaption();
        EXPECT_EQ(dragged->Caption(), QStringLiteral("orders (main)") + QChar(0x200E));
    }
    core->SetObjectPrefixSkipping(opsSkipAll);
    Settle();

    // From SQL: a name alone, and an alias with its name.
    core->SetSQL(QStringLiteral("SELECT * FROM customers, orders o"));
    Settle();
    ASSERT_EQ(Sources(w).size(), 2);
    EXPECT_FALSE(Sources(w).value(0)->Caption().contains(QLatin1Char('(')));
    EXPECT_TRUE(Sources(w).value(1)->Caption().startsWith(QStringLiteral("o (orders)")))
        << Sources(w).value(1)->Caption().toStdString();
    for (TvxDatasource *ds : Sources(w))
        EXPECT_EQ(Box(ds)->width(), wanted);
}

// --- the result grid --------------------------------------------------------------------------------

// Numbers are right-aligned, texts and dates are not; an expression's
// column of numbers (no declared type) too.
TEST_F(DemoLook, ResultGridRightAlignsNumbers)
{
    TfmZKDBuilder *w = Open();
    ASSERT_NE(w, nullptr);
    w->QueryBuilder->Core()->SetSQL(QStringLiteral(
        "SELECT o.order_id, c.company_name, o.order_date, o.freight, o.freight * 2 AS twice FROM orders o "
        "INNER JOIN customers c ON c.customer_id = o.customer_id"));
    Settle();
    w->SetIsRun(true);
    Settle();
    ASSERT_TRUE(w->IsRun()) << Messages.join('\n').toStdString();
    QTableWidget *grid = w->Grid;
    ASSERT_GT(grid->rowCount(), 0);
    ASSERT_EQ(grid->columnCount(), 5);
    const auto right = [grid](int ACol) {
        return (grid->item(0, ACol)->textAlignment() & Qt::AlignHorizontal_Mask) == Qt::AlignRight;
    };
    EXPECT_TRUE(right(0)) << "order_id";
    EXPECT_FALSE(right(1)) << "company_name";
    EXPECT_FALSE(right(2)) << "order_date";
    EXPECT_TRUE(right(3)) << "freight";
    EXPECT_TRUE(right(4)) << "twice";
    vxSaveScreenshot(w, QStringLiteral("look/result-grid"));
}

// --- texts and messages --------------------------------------------------------------------------------

// An error in the SQL text is shown in a box with the critical icon.
TEST_F(DemoLook, ErrorBoxesShowTheCriticalIcon)
{
    TfmZKDBuilder *w = Open();
    ASSERT_NE(w, nullptr);
    zkddemo::Prompts().ShowMessage = nullptr;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int boxes = 0;
    std::function<void()> watch;
    watch = [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            ++boxes;
            icon = box->icon();
            box->reject();
            return;
        }
        if (boxes == 0)
            QTimer::singleShot(20, qApp, watch);
    };
    QTimer::singleShot(20, qApp, watch);
    w->sqlEditor->SetText(QStringLiteral("SELECT FROM WHERE"));
    Main->acQueryParse->trigger();
    Settle();
    ASSERT_EQ(boxes, 1) << "the error is shown";
    EXPECT_EQ(icon, QMessageBox::Critical);
}

// Hovering a tool bar button shows its hint in the status bar; leaving the
// tool bar clears it, even when the button itself was not told.
TEST_F(DemoLook, StatusBarHintGoesWhenTheMouseLeavesTheToolBar)
{
    ASSERT_NE(Open(), nullptr);
    QToolBar *bar = Main->ToolBar;
    auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(Main->acVisualSetup));
    ASSERT_NE(button, nullptr);
    const QPointF at = button->rect().center();
    QEnterEvent enter(at, button->mapTo(Main, at), button->mapToGlobal(at));
    QApplication::sendEvent(button, &enter);
    Settle();
    EXPECT_EQ(Main->statusBar()->currentMessage(), Main->acVisualSetup->statusTip());
    // The pointer leaves through the window's edge, where only the tool bar
    // learns of it.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(bar, &leave);
    Settle();
    EXPECT_EQ(Main->statusBar()->currentMessage(), QString());
}

// The connection dialog shows its title whole: the dialog is at least as
// wide as its title bar needs, in every built-in language.
TEST_F(DemoLook, ConnectionDialogTitleIsNotCut)
{
    for (const QString &language : {QStringLiteral("English"), QStringLiteral("German"), QStringLiteral("Farsi")}) {
        ASSERT_TRUE(ChooseLanguage(Main, language));
        TfmZKDConnect dialog(Main);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        Settle();
        EXPECT_GE(dialog.width(), zkddemo::TitleBarWidth(dialog.windowTitle())) << language.toStdString();
    }
}

// --- screenshots -------------------------------------------------------------------------------------------

// The completion list opened on the SQL editor's last line, which is near
// the bottom of the screen in a maximized window: the window with the list
// drawn where it stands. The list stays on the screen, above the caret.
void SaveCompletionNearTheBottom(TMainForm *AMain, TfmZKDBuilder *AWindow, const QString &AName)
{
    TvxSqlTextEditor *editor = AWindow->sqlEditor;
    const QString sql = AWindow->QueryBuilder->Core()->SQL();
    const QString text = sql + QStringLiteral("\n\nSELECT * FROM ");
    AMain->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(AMain));
    editor->setFocus();
    editor->SetText(text);
    editor->SetSelection(int(text.size()) + 1, int(text.size()) + 1);
    QTest::keyClicks(editor, QStringLiteral("ord"));
    // The list opens after the editor's delay, once its work is done.
    for (int i = 0; i < 150 && !editor->IsSuggestionWindowVisible(); ++i)
        QTest::qWait(20);
    TvxSuggestionWindow *popup = editor->SuggestionWindow();
    if (!editor->IsSuggestionWindowVisible() || !popup) {
        ADD_FAILURE() << AName.toStdString() << ": no completion list";
    } else {
        const QRect screen = AMain->screen()->availableGeometry();
        EXPECT_TRUE(screen.contains(popup->frameGeometry())) << AName.toStdString();
        QImage image = AMain->grab().toImage();
        QPainter painter(&image);
        painter.drawPixmap(AMain->mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab());
        painter.end();
        const QString path = vxScreenshotPath(AName);
        QDir().mkpath(QFileInfo(path).absolutePath());
        image.save(path, "PNG");
    }
    editor->SuggestionController()->CancelSuggestions();
    editor->SetText(sql);
}

void SaveLookScreenshots(TMainForm *AMain, TfmZKDBuilder *AWindow, const QString &AFolder)
{
    for (const bool dark : {false, true}) {
        std::unique_ptr<TPaletteScope> palette;
        if (dark)
            palette = std::make_unique<TPaletteScope>(DarkPalette());
        for (const QString &language : {QStringLiteral("English"), QStringLiteral("German"), QStringLiteral("Farsi")}) {
            if (language == QLatin1String("English"))
                AMain->miDefault->trigger();
            else
                ASSERT_TRUE(ChooseLanguage(AMain, language));
            Settle();
            const QString name =
                AFolder + QStringLiteral("/%1-%2-").arg(language, dark ? QStringLiteral("dark") : QStringLiteral("light"));
            AWindow->sqlEditor->SetText(AWindow->QueryBuilder->Core()->SQL());
            Settle();
            demotest::SaveShot(AMain, name + QStringLiteral("main"));
            SaveCompletionNearTheBottom(AMain, AWindow, name + QStringLiteral("completion"));
            TfmZKDConnect connect(AMain);
            connect.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&connect));
            Settle();
            for (const QString &line : vxClippedTexts(&connect))
                ADD_FAILURE() << language.toStdString() << ": " << line.toStdString();
            vxSaveScreenshot(&connect, name + QStringLiteral("connect"));
            TfmZKDConnectionStringEditor editor(&connect, ctFireDAC,
                                               QStringLiteral("DriverID=QPSQL;Server=localhost;Database=sales"));
            editor.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&editor));
            Settle();
            for (const QString &line : vxClippedTexts(&editor))
                ADD_FAILURE() << language.toStdString() << ": " << line.toStdString();
            vxSaveScreenshot(&editor, name + QStringLiteral("connection-string"));
        }
    }
    AMain->miDefault->trigger();
    Settle();
}

TEST_F(DemoLook, Screenshots)
{
    TfmZKDBuilder *w = OpenThreeTables();
    ASSERT_NE(w, nullptr);
    w->parentWidget()->showMaximized();
    SaveLookScreenshots(Main, w, QStringLiteral("look"));
}

TEST_F(DemoLook, Scale2Screenshots)
{
    if (!vxIsScale2Run())
        GTEST_SKIP() << "runs in test_demo_scale2 (QT_SCALE_FACTOR=2)";
    TfmZKDBuilder *w = OpenThreeTables();
    ASSERT_NE(w, nullptr);
    w->parentWidget()->showMaximized();
    SaveLookScreenshots(Main, w, QStringLiteral("scale2/look"));
}

} // namespace
