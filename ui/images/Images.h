#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>

#include <span>
#include <string_view>

namespace sidrel::ui {

// The library's pictures, compiled in as Qt resources (images/images.qrc).
class Images {
public:
    struct Entry {
        std::string_view name;
        int size;  // width and height in pixels
    };
    // All 22 pictures with their sizes.
    static std::span<const Entry> entries() noexcept;

    // The picture named `name` (such as "key_ok"); null when there is none.
    // Pixmaps need the QApplication.
    static QPixmap pixmap(std::string_view name);
    static QImage image(std::string_view name);

    static QString resourcePath(std::string_view name);
};

}  // namespace sidrel::ui
