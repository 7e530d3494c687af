#pragma once
// AudioExportModel: the observable state of the export tool and the home of its actions: export
// of the current document to one file or to all nine formats, and batch export of a list of files
// and open documents through the effects rack into a folder. Studio owns the one instance
// (Studio::exportModel()); the export panel shows its fields and calls its actions.
//
// Every field is published through its own signal (and changed()). Single and all-formats export
// run as one task on the global thread pool over copies taken on the main thread, and end in one
// queued completion; they cannot be cancelled. A batch is a state machine on the main thread: one
// queued step per file makes and restores that file's LV2 units, hands the reading, rack render
// and encoding to the thread pool, and takes the result back in one queued call, so the event
// loop never blocks. cancel() takes effect before the next file.
//
// Main thread only: every field and action.
#include <QObject>
#include <QString>

#ifndef Q_MOC_RUN
#include "main/export/AudioBatchItem.hpp"
#include "main/export/AudioExportOptions.hpp"
#endif

#include <memory>
#include <optional>
#include <vector>

class QSettings;

namespace tq {

class Studio;

class AudioExportModel : public QObject {
    Q_OBJECT
  public:
    // `settings` holds the saved options ("audio-export-options"); the application's settings
    // when none is given.
    explicit AudioExportModel(QObject* parent = nullptr, QSettings* settings = nullptr);
    ~AudioExportModel() override;

    // Published fields.
    bool allFormats() const { return allFormats_; }
    void setAllFormats(bool value);
    bool batch() const { return batch_; }
    void setBatch(bool value);
    const AudioExportOptions& options() const { return options_; }
    void setOptions(const AudioExportOptions& value);
    const std::vector<AudioBatchItem>& items() const { return items_; }
    void setItems(const std::vector<AudioBatchItem>& value);
    // The batch output folder (a local path).
    const std::optional<QString>& folder() const { return folder_; }
    void setFolder(const std::optional<QString>& value);
    bool working() const { return working_; }
    void setWorking(bool value);
    bool cancelRequested() const { return cancelRequested_; }
    void setCancelRequested(bool value);
    const QString& message() const { return message_; }
    void setMessage(const QString& value);
    bool selectionOnly() const { return selectionOnly_; }
    void setSelectionOnly(bool value);
    bool channelOnly() const { return channelOnly_; }
    void setChannelOnly(bool value);
    int completed() const { return completed_; }
    void setCompleted(int value);

    // Resets the tool for single (false) or batch (true) mode and loads the saved options; the
    // settings history records nothing of it. The list and the folder stay.
    void prepare(bool batch);
    // Stores the options under "audio-export-options" as their JSON.
    void saveOptions();

    // Asks for a destination and exports the current document to it.
    void exportSingle(Studio& studio);
    // Asks for a folder and exports the current document in all nine formats into it.
    void exportAll(Studio& studio);
    // Adds audio files chosen in an open panel (each path once).
    void pickFiles();
    // Adds every open document, in tab order, as an entry resolved when its turn comes.
    void addOpen(Studio& studio);
    // Asks for the batch output folder.
    void pickFolder();
    // Starts the batch over the current list; returns at once.
    void startBatch(Studio& studio);
    // Asks a running batch to stop before its next file (the same as setCancelRequested(true)).
    void cancel();

  signals:
    void changed();
    void allFormatsChanged();
    void batchChanged();
    void optionsChanged();
    // The list changed: entries added, removed, or a result or output updated.
    void itemsChanged();
    // Only the entry at `index` changed (its result or output).
    void itemChanged(int index);
    void folderChanged();
    void workingChanged();
    void cancelRequestedChanged();
    void messageChanged();
    void selectionOnlyChanged();
    void channelOnlyChanged();
    void completedChanged();

  private:
    struct BatchRun;
    void batchStep(std::shared_ptr<BatchRun> run);
    void finishFile(std::shared_ptr<BatchRun> run, const std::optional<QString>& output,
                    const QString& error);
    void finishBatch(const std::shared_ptr<BatchRun>& run);
    // Writes an entry's result by its identity, so a list changed during the run is never
    // written at the wrong place.
    void setItemResult(const Uuid& id, const QString& result, const std::optional<QString>& output);

    QSettings* settings_;
    bool allFormats_ = false;
    bool batch_ = false;
    AudioExportOptions options_;
    std::vector<AudioBatchItem> items_;
    std::optional<QString> folder_;
    bool working_ = false;
    bool cancelRequested_ = false;
    QString message_;
    bool selectionOnly_ = false;
    bool channelOnly_ = false;
    int completed_ = 0;
};

} // namespace tq
