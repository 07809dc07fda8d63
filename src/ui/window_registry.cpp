/*
 * Lets translated texts be read from and written to the window and its children without the caller
 * knowing their Qt classes. A lookup by name ends in an adapter around the found object, created
 * on first use and kept in a map under the object's address. The adapter holds no text itself:
 * each call tests the object's class by cast and goes straight to the widget or action. A request
 * that does not suit the class reads as empty or nullopt, and a write is dropped.
 */
#include "ui/window_registry.h"

#include "ui/radio_group.h"
#include "ui/toolbar.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QToolBar>
#include <QWidget>

namespace vandrel::ui {

namespace {

// One component of the window, by what kind of widget or item it is.
class ObjectComponent final : public i18n::TranslatableComponent {
public:
    // The object is only pointed at, not owned; isWindow comes from the registry, since a plain
    // QWidget cannot be told as the window by its class.
    ObjectComponent(QObject* object, bool isWindow) : object_(object), isWindow_(isWindow) {}

    QString caption() const override
    {
        // Tested before the casts, so that the window's caption is its title whatever class of
        // widget it is.
        if (isWindow_)
            return static_cast<QWidget*>(object_)->windowTitle();
        if (auto* g = qobject_cast<QGroupBox*>(object_))
            return g->title();
        if (auto* b = qobject_cast<QAbstractButton*>(object_))
            return b->text();
        if (auto* l = qobject_cast<QLabel*>(object_))
            return l->text();
        if (auto* a = qobject_cast<QAction*>(object_))
            return a->text();
        if (auto* t = qobject_cast<QToolBar*>(object_))
            return t->windowTitle();
        return {};
    }
    void setCaption(const QString& caption) override
    {
        if (isWindow_)
            static_cast<QWidget*>(object_)->setWindowTitle(caption);
        else if (auto* g = qobject_cast<QGroupBox*>(object_))
            g->setTitle(caption);
        else if (auto* b = qobject_cast<QAbstractButton*>(object_))
            b->setText(caption);
        else if (auto* l = qobject_cast<QLabel*>(object_))
            l->setText(caption);
        else if (auto* a = qobject_cast<QAction*>(object_))
            a->setText(caption);
        else if (auto* t = qobject_cast<QToolBar*>(object_))
            t->setWindowTitle(caption);
    }
    std::optional<QStringList> items(const QString& property) const override
    {
        auto* group = qobject_cast<RadioGroup*>(object_);
        if (!group || property.compare(QLatin1String("Items"), Qt::CaseInsensitive) != 0)
            return std::nullopt;
        return group->model().items();
    }
    void setItems(const QString& property, const QStringList& items) override
    {
        // The check is whether the property has a list, not whether the list has entries: an empty
        // group returns an empty list, which still counts, and can be filled. The parameter hides
        // the method, hence this->.
        if (auto* group = qobject_cast<RadioGroup*>(object_); group && this->items(property))
            group->model().setItems(items);
    }
    std::optional<QString> stringProperty(const QString& property) const override
    {
        if (Toolbar* dock = dockOf(); dock && isChevronHint(property))
            return dock->chevronHint();
        return std::nullopt;
    }
    void setStringProperty(const QString& property, const QString& value) override
    {
        if (Toolbar* dock = dockOf(); dock && isChevronHint(property))
            dock->setChevronHint(value);
    }

private:
    static bool isChevronHint(const QString& property)
    {
        return property.compare(QLatin1String("ChevronHint"), Qt::CaseInsensitive) == 0;
    }
    // The overflow hint belongs to the toolbar, which lives in our dock.
    Toolbar* dockOf() const
    {
        auto* bar = qobject_cast<QToolBar*>(object_);
        return bar ? qobject_cast<Toolbar*>(bar->parent()) : nullptr;
    }

    QObject* object_;
    bool isWindow_;
};

} // namespace

WindowRegistry::WindowRegistry(QWidget* window) : window_(window)
{
}

WindowRegistry::~WindowRegistry() = default;

i18n::TranslatableComponent* WindowRegistry::adapterFor(QObject* object)
{
    // An unknown object gets an empty slot here, filled just below; later lookups find the same
    // adapter. The map owns it, so callers must not delete the pointer, which lasts as long as the
    // registry.
    auto& slot = adapters_[object];
    if (!slot)
        slot = std::make_unique<ObjectComponent>(object, object == window_);
    return slot.get();
}

i18n::TranslatableComponent* WindowRegistry::window()
{
    return window_ ? adapterFor(window_) : nullptr;
}

i18n::TranslatableComponent* WindowRegistry::findComponent(const QString& name)
{
    if (!window_ || name.isEmpty())
        return nullptr;
    // findChild searches only below the window, so the window's own name has to be compared
    // separately.
    if (name == window_->objectName())
        return window();
    QObject* object = window_->findChild<QObject*>(name);
    return object ? adapterFor(object) : nullptr;
}

} // namespace vandrel::ui
