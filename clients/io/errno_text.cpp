// Through std::system_category, which is strerror's text without its thread-safety worry.
#include "clients/io/errno_text.hpp"

#include <system_error>

namespace clients {

std::string errno_text(int error) { return std::system_category().message(error); }

}  // namespace clients
