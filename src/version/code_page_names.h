// Names of the common code pages, as GetCPInfoEx gives them on an English Windows, for the portable reader.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vandrel::version {

// The name (number, padding and description, e.g. "1252  (ANSI - Latin I)"),
// or nothing for a code page this table does not know. CP_ACP (0) and
// CP_THREAD_ACP (3) name the portable system's own code page, UTF-8.
std::optional<std::string> CodePageName(std::uint32_t codePage);

} // namespace vandrel::version
