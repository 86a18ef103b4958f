#include "images/Images.h"

#include <QPixmapCache>

// The resources live in a static archive too, where nothing else would pull
// their object file in. Q_INIT_RESOURCE names a function of the global
// namespace, so this stays outside every namespace.
static void initialiseResources()
{
    static const bool initialised = [] {
        Q_INIT_RESOURCE(images);
        return true;
    }();
    (void)initialised;
}

namespace sidrel::ui {
namespace {

constexpr Images::Entry kEntries[] = {
    {"Action_Delete_12x12", 12},
    {"Action_Edit_12x12", 12},
    {"move_left_flat_12px", 12},
    {"certificate_business_ok", 40},
    {"certificate_business_time", 40},
    {"certificate_business_warning", 40},
    {"certificate_business_remove", 40},
    {"certificate_business_error", 40},
    {"key_ok", 32},
    {"key_error", 32},
    {"home_16px", 16},
    {"zoom_in_16px", 16},
    {"zoom_out_16px", 16},
    {"view_page_100percent_16px", 16},
    {"symbol_update_16px", 16},
    {"hourglass_16px", 16},
    {"internet_ok_2_16px", 16},
    {"internet_error_16px", 16},
    {"padlock_16px", 16},
    {"padlock_partial_16px", 16},
    {"padlock_open_16px", 16},
    {"website_secure_16px", 16},
};

}  // namespace

std::span<const Images::Entry> Images::entries() noexcept
{
    return kEntries;
}

QString Images::resourcePath(std::string_view name)
{
    return QStringLiteral(":/sidrel/images/") + QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())) +
           QStringLiteral(".png");
}

QPixmap Images::pixmap(std::string_view name)
{
    initialiseResources();
    const QString path = resourcePath(name);
    QPixmap pixmap;
    if (!QPixmapCache::find(path, &pixmap) && pixmap.load(path))
        QPixmapCache::insert(path, pixmap);
    return pixmap;
}

QImage Images::image(std::string_view name)
{
    initialiseResources();
    return QImage(resourcePath(name));
}

}  // namespace sidrel::ui
