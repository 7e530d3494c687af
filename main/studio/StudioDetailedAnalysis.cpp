// Studio: the detailed analysis job and its CSV export. The job measures a copy of the selection
// (or the whole file), of the edited channel when one is chosen, on the global thread pool; the
// result is a snapshot that later edits leave alone. Export writes the published snapshot.
#include "main/audio/clip/AtomicFile.hpp"
#include "main/studio/Studio.hpp"
#include "main/studio/StudioJob.hpp"
#include "main/workspace/Dialogs.hpp"

#include <QFile>

namespace tq {

void Studio::setDetailedReport(const std::optional<DetailedAnalysis>& value) {
    publish(detailedReport_, value, &Studio::detailedReportChanged);
}

void Studio::inspectDetailed() {
    if (!hasFile() || busy()) return;
    const TimeRange span = range();
    const AudioClip input = editInput();
    if (!roomForWork(*this, trimmedBytes(input, span))) return;
    const AudioClip audio = input.trim(span);
    QString name = active().name;
    if (const std::optional<int> channel = selectedChannel())
        name += QStringLiteral(" \u00B7 ") + channelName(*channel);
    const double offset = span.lower;

    setBusy(true);
    setStatus(QStringLiteral("Measuring channel statistics and frequency spectrum\u2026"));
    runJob<DetailedAnalysis>(
        this,
        [audio, name = name.toStdString(), offset] { return DetailedAnalysis::measure(audio, name, offset); },
        [](Studio& studio, DetailedAnalysis& report) {
            studio.setDetailedReport(std::move(report));
            studio.setBusy(false);
            studio.setStatus(
                QStringLiteral("Detailed analysis complete. Results are a snapshot of the measured region."));
        });
}

void Studio::exportAnalysis() {
    if (!detailedReport_) return;
    FilePanelRequest request;
    request.suggestedName = QStringLiteral("Lorvane Brindlewick-analysis.csv");
    request.nameFilters = {QStringLiteral("CSV files (*.csv)")};
    const std::optional<QString> destination = Dialogs::current().savePanel(request);
    if (!destination || destination->isEmpty() || !detailedReport_) return;
    try {
        writeFileAtomically(QFile::encodeName(*destination).toStdString(), detailedReport_->csv());
        setStatus(QStringLiteral("Analysis report exported."));
    } catch (const std::exception& error) {
        setStatus(QString::fromStdString(error.what()));
    }
}

} // namespace tq
