// Conversion between Qt's file paths and the plain C++ paths of the platform functions.
#pragma once

#include <QString>
#include <filesystem>

namespace vandrel::files {

std::filesystem::path toNativePath(const QString& path);
QString fromNativePath(const std::filesystem::path::string_type& path);

} // namespace vandrel::files
