#pragma once
// The picture gallery: a "pictures" folder in the data folder. Pictures are PNG files named after
// their title (characters other than letters, digits, '-', '_' and '.' become '_'); a title that
// is taken gets a number.
#include <string>

#include "engine/ui/Texture.h"

namespace platform {

class MediaStore {
public:
    // <data-dir>/pictures
    static std::string PicturesDir();
    // Stores the picture; the new image's address ("file://" and its path), or the empty text
    // when it could not be stored (`error` names why). The description is not kept.
    static std::string InsertImage(const engine::ui::PixelBuffer& pixels, const std::string& title,
                                   const std::string& description, std::string* error = nullptr);
};

} // namespace platform
