#pragma once
// MetadataModel: the state of the tagging tools. A queue of WAV files with the tags read from
// each, the batch set-up applied to them (checked fields, batch values, rules, the artwork action,
// the template name), the target choice, a status line, a busy flag and a settings history of its
// own. Sources are never modified: every result is a new "-tagged" file beside nothing it
// replaces. Reading and writing run on the thread pool on values handed over at the start; the
// model itself lives on the main thread.
#include "main/history/LocalSettingsHistory.hpp"
#ifndef Q_MOC_RUN
#include "main/metadata/MetadataRules.hpp"
#include "main/metadata/MetadataTemplate.hpp"
#endif

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tq {

// One queued file.
struct MetadataQueueItem {
    std::string id;
    std::string path;
    MetadataValues values;
    std::string detail;
    std::optional<std::vector<std::uint8_t>> artwork;
    bool operator==(const MetadataQueueItem&) const = default;
};

using MetadataArtwork = std::optional<std::vector<std::uint8_t>>;

class MetadataModel : public QObject {
    Q_OBJECT
  public:
    // Files this large or larger are not queued (they are read whole).
    static constexpr std::uint64_t kQueueLimit = 536'870'912;
    static constexpr std::uint64_t kArtworkLimit = 10'485'760;
    static constexpr std::uint64_t kTemplateLimit = 16'777'216;

    explicit MetadataModel(QObject* parent = nullptr);
    ~MetadataModel() override;

    LocalSettingsHistory& settingsHistory() { return *settingsHistory_; }

    bool selectedOnly() const { return selectedOnly_; }
    const std::set<std::string>& targets() const { return targets_; }
    const std::map<std::string, MetadataRule>& rules() const { return rules_; }
    const std::vector<MetadataQueueItem>& files() const { return files_; }
    const MetadataValues& values() const { return values_; }
    const std::set<std::string>& enabled() const { return enabled_; }
    const QString& message() const { return message_; }
    bool busy() const { return busy_; }
    const QString& templateName() const { return templateName_; }
    const std::optional<std::string>& selected() const { return selected_; }
    bool includeArtwork() const { return includeArtwork_; }
    const MetadataArtwork& artworkData() const { return artworkData_; }
    const QString& artworkMIME() const { return artworkMIME_; }
    const QString& artworkName() const { return artworkName_; }

    void setSelectedOnly(bool value);
    void setTargets(const std::set<std::string>& value);
    void setRules(const std::map<std::string, MetadataRule>& value);
    void setFiles(const std::vector<MetadataQueueItem>& value);
    void setValues(const MetadataValues& value);
    void setEnabled(const std::set<std::string>& value);
    void setMessage(const QString& value);
    void setTemplateName(const QString& value);
    void setSelected(const std::optional<std::string>& value);
    void setIncludeArtwork(bool value);
    void setArtworkData(const MetadataArtwork& value);
    void setArtworkMIME(const QString& value);
    void setArtworkName(const QString& value);

    // The batch as the rules see it.
    MetadataBatch batch() const;
    MetadataValues changes(const MetadataQueueItem& file, int index) const;
    // The preview text of every change an export would make (the dock shows it).
    std::string previewText() const;

    void add();
    void inspect(const MetadataQueueItem& file);
    void chooseArtwork();
    void exportCopies();
    void saveTemplate();
    void loadTemplate();
    void resetTemplate();

    // One queued file as `add` reads it (any thread); throws the file's error.
    static MetadataQueueItem readQueueItem(const std::string& path);
    // Writes `bytes` as BASE-tagged.wav, -tagged-2.wav, ... in `folder`, never replacing a file;
    // the name written (any thread). Throws the write's error; a failed write leaves no file.
    static std::string writeTaggedCopy(const std::string& folder, const std::string& source,
                                       const std::vector<std::uint8_t>& bytes);

  signals:
    void selectedOnlyChanged();
    void targetsChanged();
    void rulesChanged();
    void filesChanged();
    void valuesChanged();
    void enabledChanged();
    void messageChanged();
    void busyChanged();
    void templateNameChanged();
    void selectedChanged();
    void includeArtworkChanged();
    void artworkDataChanged();
    void artworkMIMEChanged();
    void artworkNameChanged();

  private:
    void setBusy(bool value);
    std::vector<MetadataQueueItem> targetFiles() const;

    LocalSettingsHistory* settingsHistory_;
    bool selectedOnly_ = false;
    std::set<std::string> targets_;
    std::map<std::string, MetadataRule> rules_;
    std::vector<MetadataQueueItem> files_;
    MetadataValues values_;
    std::set<std::string> enabled_;
    QString message_ =
        QStringLiteral("Add WAV files, inspect their tags, then choose fields to apply to the batch.");
    bool busy_ = false;
    QString templateName_ = QStringLiteral("Untitled metadata");
    std::optional<std::string> selected_;
    bool includeArtwork_ = false;
    MetadataArtwork artworkData_;
    QString artworkMIME_ = QStringLiteral("image/png");
    QString artworkName_ = QStringLiteral("No image selected");
};

} // namespace tq
