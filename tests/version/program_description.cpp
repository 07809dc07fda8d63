/*
 * Reads the build's version description from disk, varies single strings in it and turns it into
 * resource bytes. ProgramDescription parses the file anew on each call; its result may pass
 * through WithString before ResourceOf serialises it.
 */
#include "program_description.h"

#include "verres/version_resource_writer.h"

#include <QFile>
#include <QTest>

#include <algorithm>

namespace vandrel::version::test {

tools::VersionDescription ProgramDescription()
{
    QFile file(QStringLiteral(VANDREL_VERSION_DESCRIPTION_FILE));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read the version description %s", VANDREL_VERSION_DESCRIPTION_FILE);
    std::string error;
    const auto description = tools::ParseVersionDescription(file.readAll().toStdString(), error);
    if (!description)
        qFatal("the version description does not parse: %s", error.c_str());
    return *description;
}

tools::VersionDescription WithString(tools::VersionDescription description, const std::string& key,
                                     const std::string& value)
{
    auto& strings = description.strings;
    const auto found = std::find_if(strings.begin(), strings.end(), [&](const auto& s) { return s.first == key; });
    if (found != strings.end())
        strings.erase(found);
    // A replaced string moves to the end of the list, because the old pair is erased and the new
    // one appended. An absent key with an empty value changes nothing.
    if (!value.empty())
        strings.emplace_back(key, value);
    return description;
}

Bytes ResourceOf(const tools::VersionDescription& description)
{
    return tools::BuildVersionResource(description);
}

} // namespace vandrel::version::test
