// Properties files in the engine's classic line form ("key=value", "key: value" or "key value";
// "#" and "!" comments; a backslash at the end of a line continues it; the escapes \t \n \r \f
// and \uXXXX), as the engine's own property files ("corvaneruntime.properties",
// "QuintaraConfiguration.properties") are written. The bytes are ISO 8859-1; keys and values come
// back as UTF-8. Stateless; any thread.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane::embedding {

// The entries in file order (a later entry of a key wins when they are applied in turn). Throws
// std::invalid_argument for a malformed \u escape.
std::vector<std::pair<std::string, std::string>> parsePropertiesText(std::string_view text);

// Sets each entry of `file` as an engine property: replacing a property that is set already
// when `replace`, else only where none is set. A missing file is passed over (false). Throws
// std::runtime_error, with the file's name, for a file that cannot be read, is larger than any
// properties file (1 MiB) or is malformed; nothing is set then.
bool applyPropertiesFile(const std::filesystem::path& file, bool replace);

}  // namespace corvane::embedding
