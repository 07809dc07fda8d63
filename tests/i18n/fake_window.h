/*
 * Implements the component and registry interfaces in memory, so that tests can let the
 * translation store write to a window and then read back what it wrote. The store reaches
 * components through window() and findComponent(), while the tests use operator[], caption() and
 * items(). All setters increment one counter owned by the window, to which the components hold a
 * pointer; the constructor sets this up before a test sees the object. Getters leave the counter
 * alone, and dump() turns the whole state into a text that can be compared before and after a
 * call.
 */
#pragma once
// A stand-in for the main window: named components holding a caption, string
// lists and string properties, built with the window's design texts, and
// counting every change the translation store makes.

#include "i18n/component_registry.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace vandrel::i18n::testing {

class FakeComponent : public TranslatableComponent {
public:
    QString text;
    QMap<QString, QStringList> lists;
    QMap<QString, QString> strings;
    // Must point to a counter before a setter runs, as each setter increments through it; the
    // window's constructor and add() set it.
    int* changes = nullptr;

    QString caption() const override { return text; }
    void setCaption(const QString& caption) override
    {
        // Counts calls rather than differences, so writing the same caption again is counted too.
        ++*changes;
        text = caption;
    }
    std::optional<QStringList> items(const QString& property) const override
    {
        // Tells a list the component lacks, which gives nullopt, from one that is present but
        // empty.
        if (!lists.contains(property))
            return std::nullopt;
        return lists.value(property);
    }
    void setItems(const QString& property, const QStringList& items) override
    {
        ++*changes;
        lists[property] = items;
    }
    std::optional<QString> stringProperty(const QString& property) const override
    {
        if (!strings.contains(property))
            return std::nullopt;
        return strings.value(property);
    }
    void setStringProperty(const QString& property, const QString& value) override
    {
        ++*changes;
        strings[property] = value;
    }
};

class FakeWindow : public ComponentRegistry {
public:
    FakeWindow()
    {
        form.changes = &changes;
        form.text = QStringLiteral("Vandrel v 7.0.7.4");
        add("ClearButton", "Erase trace");
        add("TraceLabel", "Trace");
        add("TraceCheckbox", "");
        add("TraceMemo", "");
        add("COMPorts", "COM Ports").lists[QStringLiteral("Items")] = {QStringLiteral("COM1"), QStringLiteral("COM3")};
        add("BaudRates", "Baud rates (19200)").lists[QStringLiteral("Items")] = {QStringLiteral("9600"),
                                                                                 QStringLiteral("19200")};
        add("PowerLevels", "RF Power levels").lists[QStringLiteral("Items")] = {
            QStringLiteral("10 dBm"), QStringLiteral("12 dBm"), QStringLiteral("14 dBm"), QStringLiteral("16 dBm"),
            QStringLiteral("18 dBm")};
        add("Channels", "RF Channels (C)").lists[QStringLiteral("Items")] =
            QStringLiteral("C D E F 10 11 12 13 14 15 16 17").split(u' ');
        add("SpTBXToolbar1", "SpTBXToolbar1").strings[QStringLiteral("ChevronHint")] = QStringLiteral("More Buttons|");
        // mid(5) drops the SpTBX prefix: SpTBXExit gets the caption Exit.
        for (const char* name : {"SpTBXExit", "SpTBXSave", "SpTBXRead", "SpTBXSubmenuDefaults", "SpTBXSubmenuLanguage",
                                 "SpTBXHelp", "SpTBXKelvara", "SpTBXFactory"})
            add(name, QString::fromLatin1(name).mid(5));
        // Captions unlike the menu's own, so that a test sees at once if the store writes to a
        // language item.
        for (int n = 1; n <= 17; ++n)
            add(qPrintable(QStringLiteral("TBXLang%1").arg(n)), QStringLiteral("language %1").arg(n));
        add("TBXLangX", "Your language");
    }

    TranslatableComponent* window() override { return &form; }
    TranslatableComponent* findComponent(const QString& name) override
    {
        auto it = components.find(name);
        return it == components.end() ? nullptr : &*it;
    }

    // Inserts an empty component for an unknown name, unlike findComponent() and caption(), and
    // such a component has no counter yet.
    FakeComponent& operator[](const char* name) { return components[QString::fromLatin1(name)]; }
    QString caption(const char* name) const { return components.value(QString::fromLatin1(name)).text; }
    // The captions of COMPorts, BaudRates, PowerLevels and Channels.
    QStringList groupCaptions() const
    {
        return {caption("COMPorts"), caption("BaudRates"), caption("PowerLevels"), caption("Channels")};
    }
    QStringList items(const char* name) const
    {
        return components.value(QString::fromLatin1(name)).lists.value(QStringLiteral("Items"));
    }

    // Everything the window shows, in one text, to see that nothing changed.
    QString dump() const
    {
        QString all = form.text;
        // QMap iterates in key order, so equal windows give equal texts. The title stands alone on
        // the first line, which lets a caller cut it off.
        for (auto it = components.begin(); it != components.end(); ++it) {
            all += u'\n' + it.key() + u'=' + it->text;
            for (auto l = it->lists.begin(); l != it->lists.end(); ++l)
                all += u'|' + l.key() + u':' + l->join(u';');
            for (auto s = it->strings.begin(); s != it->strings.end(); ++s)
                all += u'|' + s.key() + u':' + *s;
        }
        return all;
    }

    FakeComponent form;
    QMap<QString, FakeComponent> components;
    int changes = 0;

private:
    FakeComponent& add(const char* name, const QString& text)
    {
        FakeComponent& c = components[QString::fromLatin1(name)];
        c.text = text;
        c.changes = &changes;
        return c;
    }
};

} // namespace vandrel::i18n::testing
