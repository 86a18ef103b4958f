#include "images/Images.h"

#include <gtest/gtest.h>

#include <set>

namespace sidrel::ui {
namespace {

// Checks every picture listed by Images::entries: each loads, is square at its listed size and has
// an alpha channel with at least one fully transparent pixel. The 22 names must be distinct, and
// an unknown name must give a null image.
TEST(ImagesTest, EveryPictureIsCompiledInAtItsSizeWithAlpha)
{
    std::set<std::string_view> names;
    for (const Images::Entry& entry : Images::entries()) {
        names.insert(entry.name);
        const QImage image = Images::image(entry.name);
        ASSERT_FALSE(image.isNull()) << entry.name;
        EXPECT_EQ(image.size(), QSize(entry.size, entry.size)) << entry.name;
        EXPECT_TRUE(image.hasAlphaChannel()) << entry.name;
        bool transparent = false;
        for (int y = 0; y < image.height() && !transparent; ++y)
            for (int x = 0; x < image.width() && !transparent; ++x)
                transparent = image.pixelColor(x, y).alpha() == 0;
        EXPECT_TRUE(transparent) << entry.name << ": no transparent pixel";
    }
    EXPECT_EQ(names.size(), 22u);
    EXPECT_TRUE(Images::image("no_such_picture").isNull());
}

}  // namespace
}  // namespace sidrel::ui
