// Captions as a screen reader says them: without the "&" that marks an access key.
#pragma once

#include <QString>

namespace vandrel::ui {

// The caption without the marks of access keys; "&&", which shows as one
// "&", stays as one.
QString withoutAccessKey(const QString& caption);

} // namespace vandrel::ui
