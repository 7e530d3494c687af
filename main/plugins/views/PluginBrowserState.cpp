#include "main/plugins/views/PluginBrowserState.hpp"

#include "main/workspace/NaturalOrder.hpp"

#include <algorithm>

namespace tq {

PluginBrowserItem PluginBrowserItem::fromCatalogue(const VSTCatalogEntry& entry) {
    PluginBrowserItem item;
    item.id = QString::fromStdString(entry.id());
    item.name = QString::fromStdString(entry.effect.name);
    const std::string vendor = entry.effect.vendor.value_or(std::string());
    item.producer = vendor.empty() ? QStringLiteral("Unknown producer") : QString::fromStdString(vendor);
    for (const std::string& group : entry.groups())
        item.types.push_back(QString::fromStdString(group));
    item.format = QStringLiteral("VST3");
    item.vst = entry;
    item.searchable = item.searchText();
    return item;
}

PluginBrowserItem PluginBrowserItem::fromComponent(const LV2PluginInfo& component, int index) {
    PluginBrowserItem item;
    item.id = QStringLiteral("AU-") + QString::number(index);
    item.name = QString::fromStdString(component.name);
    item.producer = QString::fromStdString(component.author);
    for (const std::string& type : component.types)
        item.types.push_back(QString::fromStdString(type));
    if (item.types.empty()) item.types = {QStringLiteral("LV2 · Uncategorised")};
    item.format = QStringLiteral("LV2");
    item.auIndex = index;
    item.uri = component.uri;
    item.searchable = item.searchText();
    return item;
}

QString PluginBrowserItem::searchText() const {
    QString text = name + u' ' + producer + u' ';
    for (std::size_t i = 0; i < types.size(); ++i) {
        if (i) text += u' ';
        text += types[i];
    }
    return text;
}

PluginBrowserState::PluginBrowserState(QObject* parent) : QObject(parent) {}

void PluginBrowserState::setSearch(const QString& search) {
    if (search == search_) return;
    search_ = search;
    selected_ = QString::fromLatin1(all);
    emit changed();
}

void PluginBrowserState::setGrouping(const QString& grouping) {
    if (grouping == grouping_) return;
    grouping_ = grouping;
    selected_ = QString::fromLatin1(all);
    emit changed();
}

void PluginBrowserState::setFormat(const QString& format) {
    if (format == format_) return;
    format_ = format;
    selected_ = QString::fromLatin1(all);
    emit changed();
}

void PluginBrowserState::setSelected(const QString& selected) {
    if (selected == selected_) return;
    selected_ = selected;
    emit changed();
}

std::vector<QString> PluginBrowserState::groups(const std::vector<PluginBrowserItem>& items,
                                                const QString& grouping) {
    std::vector<QString> names;
    const bool byProducer = grouping == QLatin1String(producerGrouping);
    for (const PluginBrowserItem& item : items) {
        if (byProducer)
            names.push_back(item.producer);
        else
            names.insert(names.end(), item.types.begin(), item.types.end());
    }
    // Exact duplicates out first (plain order), then the shown order.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::erase(names, QString::fromLatin1(all));
    const std::vector<std::size_t> order =
        NaturalOrder().sortedIndices(names.size(), [&](std::size_t i) { return names[i]; });
    std::vector<QString> sorted;
    sorted.reserve(names.size());
    for (std::size_t i : order)
        sorted.push_back(std::move(names[i]));
    return sorted;
}

bool PluginBrowserState::matches(const PluginBrowserItem& item, const QString& search,
                                 const QString& format) {
    if (format != QLatin1String(all) && item.format != format) return false;
    if (search.isEmpty()) return true;
    return (item.searchable.isEmpty() ? item.searchText() : item.searchable)
        .contains(search, Qt::CaseInsensitive);
}

bool inPluginGroup(const PluginBrowserItem& item, const QString& group, const QString& grouping) {
    if (group == QLatin1String(PluginBrowserState::all)) return true;
    if (grouping == QLatin1String(PluginBrowserState::producerGrouping)) return item.producer == group;
    return std::find(item.types.begin(), item.types.end(), group) != item.types.end();
}

std::vector<PluginBrowserItem> pluginBrowserItems(const std::vector<VSTCatalogEntry>& catalogue,
                                                  const std::vector<LV2PluginInfo>& components,
                                                  const QString& search, const QString& format) {
    std::vector<PluginBrowserItem> items;
    items.reserve(catalogue.size() + components.size());
    for (const VSTCatalogEntry& entry : catalogue) {
        PluginBrowserItem item = PluginBrowserItem::fromCatalogue(entry);
        if (PluginBrowserState::matches(item, search, format)) items.push_back(std::move(item));
    }
    for (std::size_t i = 0; i < components.size(); ++i) {
        PluginBrowserItem item = PluginBrowserItem::fromComponent(components[i], int(i));
        if (PluginBrowserState::matches(item, search, format)) items.push_back(std::move(item));
    }
    return items;
}

std::vector<PluginBrowserItem> allPluginItems(const std::vector<VSTCatalogEntry>& catalogue,
                                              const std::vector<LV2PluginInfo>& components) {
    return pluginBrowserItems(catalogue, components, QString(), QString::fromLatin1(PluginBrowserState::all));
}

std::vector<PluginBrowserItem> matchingPluginItems(const std::vector<PluginBrowserItem>& all,
                                                   const QString& search, const QString& format) {
    std::vector<PluginBrowserItem> items;
    for (const PluginBrowserItem& item : all)
        if (PluginBrowserState::matches(item, search, format)) items.push_back(item);
    return items;
}

std::vector<PluginBrowserItem> visiblePluginItems(const std::vector<PluginBrowserItem>& items,
                                                  const QString& group, const QString& grouping) {
    std::vector<const PluginBrowserItem*> members;
    for (const PluginBrowserItem& item : items)
        if (inPluginGroup(item, group, grouping)) members.push_back(&item);
    const std::vector<std::size_t> order =
        NaturalOrder().sortedIndices(members.size(), [&](std::size_t i) { return members[i]->name; });
    std::vector<PluginBrowserItem> shown;
    shown.reserve(members.size());
    for (std::size_t i : order)
        shown.push_back(*members[i]);
    return shown;
}

} // namespace tq

#include "moc_PluginBrowserState.cpp"
