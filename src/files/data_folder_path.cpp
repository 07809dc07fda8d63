/*
 * Composes the data folder's path as plain text: one step fetches and checks the root, another
 * trims it and adds the folder names.
 */
#include "files/data_folder_path.h"

#include <filesystem>

namespace vandrel::files {
namespace {

using Char = platform::NativeString::value_type;
constexpr Char kDelimiter = std::filesystem::path::preferred_separator;

bool isDelimiter(Char c)
{
    return c == kDelimiter || c == Char('/');
}

} // namespace

platform::NativeString dataFolderBelow(platform::NativeString root)
{
    // A root given with a delimiter at its end ("C:\", "/data/") must not double it.
    while (!root.empty() && isDelimiter(root.back()))
        root.pop_back();
    for (const char* part : {"Hollin", "Tarnfield"}) {
        root += kDelimiter;
        // Copied one character at a time because the native character may be wide; the names are
        // ASCII, so each converts unchanged.
        for (const char* c = part; *c != '\0'; ++c)
            root += Char(*c);
    }
    root += kDelimiter;
    return root;
}

std::optional<platform::NativeString> dataFolderPath()
{
    const std::optional<platform::NativeString> root = platform::dataRoot();
    // An empty root would otherwise give a path starting at the root of the drive or file system.
    if (!root || root->empty())
        return std::nullopt;
    return dataFolderBelow(*root);
}

} // namespace vandrel::files
