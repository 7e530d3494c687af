#include "main/metadata/views/MetadataFieldRows.hpp"

#include "main/metadata/MetadataModel.hpp"
#include "main/workspace/DefinitionText.hpp"
#include "main/workspace/views/AccessibleControl.hpp"

namespace tq {

void commitFieldValue(QLineEdit* field, QObject* context, MetadataModel& model, const std::string& id) {
    commitFieldText(
        field, context,
        [&model, id] {
            const auto found = model.values().find(id);
            return found == model.values().end() ? QString() : QString::fromStdString(found->second);
        },
        [&model, id](const QString& text) {
            MetadataValues values = model.values();
            values[id] = text.toStdString();
            model.setValues(values);
        });
}

const std::vector<MetadataFieldRow>& metadataFieldRows() {
    static const std::vector<MetadataFieldRow> rows = [] {
        std::vector<MetadataFieldRow> made;
        for (const auto* table : {&MetadataField::info(), &MetadataField::broadcast()})
            for (const MetadataField& field : *table)
                made.push_back({field.id, QString::fromStdString(field.title)});
        made.push_back({"timeReference", QStringLiteral("Time reference (samples)")});
        made.push_back({"codingHistory", QStringLiteral("Coding history")});
        return made;
    }();
    return rows;
}

QString targetSummary(const MetadataModel& model) {
    return QStringLiteral("Targets: ") +
           (model.selectedOnly() ? QStringLiteral("checked files only")
                                 : QStringLiteral("all queued files")) +
           QStringLiteral(" \u00B7 ") + QString::number(model.rules().size()) +
           QStringLiteral(" field rules. Review rules and targets in the Metadata workspace before saving.");
}

QString selectedFieldsText(const MetadataModel& model) {
    return QString::number(model.enabled().size()) + QStringLiteral(" fields selected");
}

QString batchCaption(const MetadataModel& model) {
    return QStringLiteral("BATCH \u00B7 ") + QString::number(model.files().size()) + QStringLiteral(" FILES");
}

QString fieldRowDefinition(const QString& title) {
    return QStringLiteral("Check to replace this field in every queued file; unchecked fields are "
                          "preserved. A checked empty value clears the field. ") +
           QString::fromStdString(DefinitionText::lookup(title.toStdString()));
}

QString ruleRowDefinition(const QString& title) {
    return QStringLiteral("Enable ") + title +
           QStringLiteral(" and choose how it changes for each target file");
}

bool canSaveCopies(const MetadataModel& model) {
    return !model.files().empty() && canSaveTemplate(model);
}

bool canSaveTemplate(const MetadataModel& model) {
    return !model.enabled().empty() || model.includeArtwork();
}

bool canPreview(const MetadataModel& model) {
    return !model.files().empty();
}

} // namespace tq
