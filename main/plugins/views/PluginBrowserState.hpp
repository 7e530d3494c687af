#pragma once
// The plug-in library's rows and browsing state. PluginBrowserItem is one installed effect, VST3
// (from the catalogue) or LV2 (from the rack plug-in manager's list); PluginBrowserState is the
// panel's search, grouping, format filter and selected group, kept by the panel for its life and
// never stored. The static rules (items, groups, matches, membership, the visible rows) are plain
// functions of their arguments, so the panel, its self-test and the benchmark use the same ones.
// Main thread (the rules: any thread).
#include <QObject>
#include <QString>

#ifndef Q_MOC_RUN
#include "main/plugins/VST3Catalogue.hpp"
#include "platform/lv2/LV2World.hpp"
#endif

#include <optional>
#include <string>
#include <vector>

namespace tq {

struct PluginBrowserItem {
    // VST3: bundle path and class id run together; LV2: "AU-" and the component's index.
    QString id;
    QString name;
    QString producer;
    std::vector<QString> types;
    // "VST3" or "LV2".
    QString format;
    std::optional<VSTCatalogEntry> vst;
    std::optional<int> auIndex;
    // The LV2 plug-in's URI: a row adds only the plug-in it was made from.
    std::string uri;

    static PluginBrowserItem fromCatalogue(const VSTCatalogEntry& entry);
    static PluginBrowserItem fromComponent(const LV2PluginInfo& component, int index);
    // What the search looks in: name, producer and the types, joined with single blanks (kept
    // once made from a catalogue entry or a component).
    QString searchText() const;
    QString searchable;
};

class PluginBrowserState : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* all = "All";
    static constexpr const char* producerGrouping = "Producer";
    static constexpr const char* typeGrouping = "Type";

    explicit PluginBrowserState(QObject* parent = nullptr);

    const QString& search() const { return search_; }
    const QString& grouping() const { return grouping_; }
    const QString& format() const { return format_; }
    const QString& selected() const { return selected_; }
    // Search, grouping and format each set the selected group back to "All".
    void setSearch(const QString& search);
    void setGrouping(const QString& grouping);
    void setFormat(const QString& format);
    void setSelected(const QString& selected);

    // The items' group names (producers under "Producer", else types), each once, in natural
    // order; never "All".
    static std::vector<QString> groups(const std::vector<PluginBrowserItem>& items, const QString& grouping);
    // The format filter, then the search as typed (not trimmed), case-insensitive.
    static bool matches(const PluginBrowserItem& item, const QString& search, const QString& format);

  signals:
    void changed();

  private:
    QString search_;
    QString grouping_ = QString::fromLatin1(producerGrouping);
    QString format_ = QString::fromLatin1(all);
    QString selected_ = QString::fromLatin1(all);
};

// Whether `item` belongs to the group `group` under `grouping` ("All" holds every item).
bool inPluginGroup(const PluginBrowserItem& item, const QString& group, const QString& grouping);
// VST3 items in catalogue order, then LV2 items in list order.
std::vector<PluginBrowserItem> allPluginItems(const std::vector<VSTCatalogEntry>& catalogue,
                                              const std::vector<LV2PluginInfo>& components);
// The items that match, in their order.
std::vector<PluginBrowserItem> matchingPluginItems(const std::vector<PluginBrowserItem>& all,
                                                   const QString& search, const QString& format);
// VST3 items in catalogue order, then LV2 items in list order, kept when they match.
std::vector<PluginBrowserItem> pluginBrowserItems(const std::vector<VSTCatalogEntry>& catalogue,
                                                  const std::vector<LV2PluginInfo>& components,
                                                  const QString& search, const QString& format);
// The members of `group` among `items`, sorted by name in natural order; equal names keep their
// order.
std::vector<PluginBrowserItem> visiblePluginItems(const std::vector<PluginBrowserItem>& items,
                                                  const QString& group, const QString& grouping);

} // namespace tq
