// How many descriptors the process may still open: what its limit leaves beside those it has
// open. A search sizes what it holds open ahead of its walk by this, not by the limit alone.
#pragma once

#include <cstddef>

namespace rtl::posix {

// As counted in the process's table now; 0 when the host will not tell.
std::size_t FreeDescriptors();

}  // namespace rtl::posix
