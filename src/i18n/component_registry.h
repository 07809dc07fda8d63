#pragma once
// What the translation store needs of a window to apply a language to it,
// without knowing which widgets stand behind the names.

#include <QString>
#include <QStringList>

#include <optional>

namespace vandrel::i18n {

// One named component of the window (or the window itself).
class TranslatableComponent {
public:
    virtual ~TranslatableComponent() = default;

    // The caption shown to the user; "&" marks an access key.
    virtual QString caption() const = 0;
    virtual void setCaption(const QString& caption) = 0;

    // The string list property of that name ("Items"); nullopt when the
    // component has none, and then setItems is never called for it.
    virtual std::optional<QStringList> items(const QString& property) const = 0;
    virtual void setItems(const QString& property, const QStringList& items) = 0;

    // The string property of that name ("ChevronHint"); nullopt when the
    // component has none, and then setStringProperty is never called for it.
    virtual std::optional<QString> stringProperty(const QString& property) const = 0;
    virtual void setStringProperty(const QString& property, const QString& value) = 0;
};

// The window as the store sees it.
class ComponentRegistry {
public:
    virtual ~ComponentRegistry() = default;

    // The window itself: the target of the rows keyed by its class name
    // "TfrmMain".
    virtual TranslatableComponent* window() = 0;
    // The component with this name (the window's own object name included),
    // or nullptr when the window has none; such rows are skipped.
    virtual TranslatableComponent* findComponent(const QString& name) = 0;
};

} // namespace vandrel::i18n
