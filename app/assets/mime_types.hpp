// MIME types by file-name extension, decided when the page is embedded so that the
// scheme handler only has to read them back.
#pragma once

#include <string_view>

namespace app::assets {

// The MIME type for a file name (case-insensitive extension); unknown extensions are
// "application/octet-stream".
[[nodiscard]] std::string_view mime_type_for(std::string_view file_name);

// Whether a MIME type holds text, so that its responses declare UTF-8.
[[nodiscard]] bool is_text_mime_type(std::string_view mime_type);

}  // namespace app::assets
