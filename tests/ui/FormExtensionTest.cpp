/*
 * Tests hostIcon and InheritIconAndTitle with PNGs written into a temporary folder. The cases are
 * an icon file beside the program path, an icon theme that wins over that file, and inputs with no
 * usable host icon, where the dialog keeps its own. Each source is filled with its own colour and
 * compared at the centre of a 16-pixel pixmap, so the test can tell which one was used.
 */
#include "forms/FormExtension.h"

#include "UiTestSupport.h"
#include "support/TempDir.h"

#include <QDialog>
#include <QImage>

#include <gtest/gtest.h>

namespace sidrel::ui {
namespace {

void writePng(const std::filesystem::path& file, QColor colour, int size = 32)
{
    std::filesystem::create_directories(file.parent_path());
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
}

QColor centreOf(const QIcon& icon)
{
    const QImage image = icon.pixmap(16, 16).toImage();
    return image.pixelColor(8, 8);
}

class FormExtensionTest : public testing::Test {
protected:
    void SetUp() override { test::application(); }
    test::TempDir folder_;
};

TEST_F(FormExtensionTest, TheIconFileBesideTheProgramIsTheHostsIcon)
{
    // hostIcon gets the program path without an extension; the .png beside it is expected to be
    // found.
    writePng(folder_ / "program" / "tolmek.png", Qt::red);
    const QIcon icon = hostIcon(folder_ / "program" / "tolmek");
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(centreOf(icon), QColor(Qt::red));
}

TEST_F(FormExtensionTest, TheIconThemeComesFirst)
{
    const auto theme = folder_ / "icons" / "sidreltest";
    folder_.write("icons/sidreltest/index.theme",
                  "[Icon Theme]\nName=sidreltest\nDirectories=32x32/apps\n\n[32x32/apps]\nSize=32\nType=Fixed\n");
    writePng(theme / "32x32" / "apps" / "tolmek.png", Qt::blue);
    writePng(folder_ / "program" / "tolmek.png", Qt::red);
    // The theme search paths and name are application-wide, so they are saved here and restored
    // after the check, which is an EXPECT and so does not return early.
    const QStringList searchPaths = QIcon::themeSearchPaths();
    const QString themeName = QIcon::themeName();
    QIcon::setThemeSearchPaths({QString::fromStdString((folder_ / "icons").string())});
    QIcon::setThemeName(QStringLiteral("sidreltest"));

    EXPECT_EQ(centreOf(hostIcon(folder_ / "program" / "tolmek")), QColor(Qt::blue));

    QIcon::setThemeName(themeName);
    QIcon::setThemeSearchPaths(searchPaths);
}

TEST_F(FormExtensionTest, WithoutAHostIconTheDialogKeepsItsOwn)
{
    // An .ico file whose bytes are not an image gives a null icon, as does an empty path.
    folder_.write("program/tolmek.ico", "not an icon");
    EXPECT_TRUE(hostIcon(folder_ / "program" / "tolmek").isNull());
    EXPECT_TRUE(hostIcon({}).isNull());

    // The test program has no icon of its own.
    QDialog dialog;
    QImage own(16, 16, QImage::Format_ARGB32);
    own.fill(Qt::green);
    dialog.setWindowIcon(QIcon(QPixmap::fromImage(own)));
    InheritIconAndTitle(dialog);
    EXPECT_EQ(centreOf(dialog.windowIcon()), QColor(Qt::green));
}

}  // namespace
}  // namespace sidrel::ui
