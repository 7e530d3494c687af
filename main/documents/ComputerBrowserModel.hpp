#pragma once
// ComputerBrowserModel: the state behind the computer browser. It lists one folder (sub-folders,
// audio files and projects; hidden items skipped; folders first, then names in the device list's
// natural, case-insensitive order), keeps the folders shown before, inspects the one selected audio
// file in the background (a 512-value overview and four properties) and previews a file on the
// chosen output device. It opens no document and changes no file.
//
// Threads: everything runs on the main thread except two background steps. Inspections run one at
// a time on the pool "Tonquill.browserInspection"; a request that is stale when its turn comes
// skips the read (the token it compares is published atomically, so the main thread never waits
// on that pool). Preview loads run on the global pool; only the load whose token is still current
// installs its player. Both hand their result back by a queued call that is dropped once the model
// is gone. Inspecting a file reads all of it once, in blocks, keeping only the overview.
#include "main/documents/BrowserPreviewPlayer.hpp"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

class QThreadPool;
class QTimer;

namespace tq {

class AudioHardware;

struct BrowserEntry {
    QUrl url;
    bool directory = false;
    bool operator==(const BrowserEntry&) const = default;
};

struct BrowserAudioDetails {
    std::vector<float> peaks;
    double duration = 0;
    double rate = 0;
    int channels = 0;
    QString depth;
    bool operator==(const BrowserAudioDetails&) const = default;

    // Reads the whole file and its stored format; throws the reader's error. Any thread.
    static BrowserAudioDetails read(const std::filesystem::path& file);
    // The overview: at most 512 values, each the largest absolute finite sample of its span over
    // all channels; none without frames.
    static std::vector<float> overview(const AudioClip& clip);
    // The stored depth text, or the fallback by extension when the format could not be read.
    static QString depthText(const std::optional<std::string>& storedDepth,
                             const std::filesystem::path& file);
};

class ComputerBrowserModel : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* inspectionHint = "Select an audio file to see its waveform and properties.";
    static constexpr const char* inspectionQueueName = "Tonquill.browserInspection";

    // Starts in the user's home folder, already listed. Null means the shared device registry.
    explicit ComputerBrowserModel(AudioHardware* hardware = nullptr, QObject* parent = nullptr);
    ~ComputerBrowserModel() override;

    // Listed extensions (lower case) and whether a URL is a project.
    static bool listedExtension(const QString& suffix);
    static bool compressedExtension(const QString& suffix);
    // Folders first, then by last path component in natural, case-insensitive order.
    static bool entryBefore(const BrowserEntry& a, const BrowserEntry& b);

    const QUrl& folder() const { return folder_; }
    const std::vector<BrowserEntry>& entries() const { return entries_; }
    const QList<QUrl>& selection() const { return selection_; }
    void setSelection(const QList<QUrl>& selection);
    const QString& message() const { return message_; }
    bool previewPlaying() const { return previewPlaying_; }
    bool previewLoading() const { return previewLoading_; }
    double previewPosition() const { return previewPosition_; }
    double previewDuration() const { return previewDuration_; }
    const std::optional<BrowserAudioDetails>& details() const { return details_; }
    bool inspecting() const { return inspecting_; }
    const QString& inspectionMessage() const { return inspectionMessage_; }
    double previewVolume() const { return previewVolume_; }
    void setPreviewVolume(double volume);
    const std::vector<QUrl>& backStack() const { return backStack_; }
    const std::optional<QUrl>& previewURL() const { return previewURL_; }
    // The listed entry with this URL, if any.
    const BrowserEntry* entry(const QUrl& url) const;

    void refresh();
    void go(const QUrl& url);
    void back();
    // Asks for a folder through the dialogs; goes there unless cancelled.
    void choose();
    void inspectSelection();
    void preview(const QUrl& url, std::optional<double> time = std::nullopt);
    void seekPreview(double time);
    void stopPreview();
    // Renews the inspection token (an inspection in flight is dropped) and clears `inspecting`.
    void dropInspection();

    // The pool of inspections, for tests that wait for it.
    static QThreadPool& inspectionPool();

  signals:
    void folderChanged();
    void entriesChanged();
    void selectionChanged();
    void messageChanged();
    void previewChanged(); // playing, loading, position or duration
    void detailsChanged();
    void inspectingChanged();
    void inspectionMessageChanged();
    void previewVolumeChanged();
    void backStackChanged();

  private:
    void setMessage(const QString& message);
    void setInspecting(bool inspecting);
    void setInspectionMessage(const QString& message);
    void setDetails(std::optional<BrowserAudioDetails> details);
    void setPreviewState(bool playing, bool loading, double position, double duration);
    void installPreview(const QUrl& url, std::shared_ptr<BrowserPreviewPlayer> player,
                        std::optional<double> time);
    void tick();

    AudioHardware& hardware_;
    QUrl folder_;
    std::vector<BrowserEntry> entries_;
    QList<QUrl> selection_;
    QString message_;
    bool previewPlaying_ = false;
    bool previewLoading_ = false;
    double previewPosition_ = 0;
    double previewDuration_ = 0;
    std::optional<BrowserAudioDetails> details_;
    bool inspecting_ = false;
    QString inspectionMessage_;
    double previewVolume_ = 0.7;

    // The inspection token, published for the pool's stale check.
    std::shared_ptr<std::atomic<std::uint64_t>> inspectionToken_;
    std::shared_ptr<BrowserPreviewPlayer> previewPlayer_;
    std::optional<QUrl> previewURL_;
    std::uint64_t previewToken_ = 0;
    QTimer* previewTimer_ = nullptr;
    std::vector<QUrl> backStack_;
};

} // namespace tq
