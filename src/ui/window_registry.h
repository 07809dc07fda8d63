#pragma once
// The main window as the translation store sees it: its components found by
// name, with their captions, item lists and string properties.

#include "i18n/component_registry.h"

#include <QPointer>
#include <QString>
#include <map>
#include <memory>

class QObject;
class QWidget;

namespace vandrel::ui {

class WindowRegistry final : public i18n::ComponentRegistry {
public:
    explicit WindowRegistry(QWidget* window);
    ~WindowRegistry() override;

    i18n::TranslatableComponent* window() override;
    i18n::TranslatableComponent* findComponent(const QString& name) override;

private:
    i18n::TranslatableComponent* adapterFor(QObject* object);

    QPointer<QWidget> window_;
    std::map<QObject*, std::unique_ptr<i18n::TranslatableComponent>> adapters_;
};

} // namespace vandrel::ui
