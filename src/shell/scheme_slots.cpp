// The handlers of the back end's URL schemes: each subsystem that serves one adds its line here.
#include "lib/schemes/image.hpp"
#include "lib/schemes/preview.hpp"
#include "lib/schemes/scheme.hpp"

namespace tlw {

void fill_scheme_slots(SchemeSlots& slots) {
    (void)slots;
    slots.image = serve_image;
    slots.preview_page = serve_preview_page;
}

}  // namespace tlw
