/*
 * Checks the id first, then the type name, and hands out views of static tables, not copies.
 */
#include "resources/pixmaps/RawPictures.h"

namespace res {

RawPicture FindRawPicture(std::string_view type, int id) {
    if (id != IDR_RAW_PICTURE)
        return {};
    if (type == "PNG_GRID")
        return {96, 96, detail::GridBytes};
    if (type == "PNG_DRAG")
        return {160, 70, detail::DragBytes};
    return {};
}

} // namespace res
