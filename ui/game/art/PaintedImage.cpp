/*
 * Converts between straight-alpha pictures and PNG files through temporary cairo surfaces,
 * reporting failure as false on saving and as an empty picture on loading.
 */
#include "ui/game/art/PaintedImage.h"

#include "ui/game/art/ArtCanvas.h"

namespace Pelmora {

bool PaintedImage::SavePng(const std::string& path) const
{
    if (empty()) return false;
    cairo_surface_t* s = ArtCanvas::ToSurface(*this);
    const bool ok = cairo_surface_status(s) == CAIRO_STATUS_SUCCESS
                    && cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

PaintedImage PaintedImage::LoadPng(const std::string& path)
{
    cairo_surface_t* loaded = cairo_image_surface_create_from_png(path.c_str());
    PaintedImage img;
    // Cairo returns a valid error object instead of null when the file cannot be read, so the
    // status decides, and the destroy below runs either way.
    if (cairo_surface_status(loaded) == CAIRO_STATUS_SUCCESS) {
        if (cairo_image_surface_get_format(loaded) == CAIRO_FORMAT_ARGB32) {
            img = ArtCanvas::FromSurface(loaded);
        } else {
            // RGB24 and other formats: draw onto an ARGB32 surface first.
            const int w = cairo_image_surface_get_width(loaded), h = cairo_image_surface_get_height(loaded);
            // FromSurface gets ARGB32 in both branches. RGB24 leaves its top byte undefined;
            // painting it here produces opaque alpha.
            cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
            cairo_t* cr = cairo_create(argb);
            cairo_set_source_surface(cr, loaded, 0, 0);
            cairo_paint(cr);
            cairo_destroy(cr);
            img = ArtCanvas::FromSurface(argb);
            cairo_surface_destroy(argb);
        }
    }
    cairo_surface_destroy(loaded);
    return img;
}

} // namespace Pelmora
