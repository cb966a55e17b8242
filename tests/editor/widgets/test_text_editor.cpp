// The text editor control on Qt's offscreen platform.

#include "editor/widgets/vxTextEditor.h"

#include <gtest/gtest.h>

#include <QImage>

TEST(TextEditorWidget, ShowsTheModelsText)
{
    TvxTextEditor editor;
    editor.resize(400, 200);
    editor.SetText(QStringLiteral("SELECT 1\nFROM dual"));
    editor.show();
    const QImage image = editor.grab().toImage();
    EXPECT_EQ(editor.VisualLineCount(), 2);
    EXPECT_EQ(editor.Text(), QStringLiteral("SELECT 1\nFROM dual"));
    EXPECT_FALSE(image.isNull());
}
