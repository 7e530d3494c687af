#pragma once
// What both tagging views show the same way: the eighteen field rows in their order, the texts
// made of the model's state, and when the buttons that act on the batch are enabled. Plain
// functions of the model, so the two views cannot drift apart. Main thread only.
#include <QString>

class QLineEdit;
class QObject;

#include <string>
#include <vector>

namespace tq {

class MetadataModel;

struct MetadataFieldRow {
    std::string id;
    QString title;
};

// The eleven INFO fields, the five broadcast fields, then the time reference and coding history.
const std::vector<MetadataFieldRow>& metadataFieldRows();

// "Targets: all queued files · N field rules. ..." (every rule entry counts, checked or not).
QString targetSummary(const MetadataModel& model);
// "N fields selected".
QString selectedFieldsText(const MetadataModel& model);
// "BATCH · N FILES".
QString batchCaption(const MetadataModel& model);
// The fixed sentence of a whole field row followed by the glossary text of its title.
QString fieldRowDefinition(const QString& title);
// The hover text of a rule row of the dock.
QString ruleRowDefinition(const QString& title);

// Makes `field` write the value of field `id` whatever changed its text (typing or assistive
// technology); the model's own change, shown by the view's refresh, writes nothing.
void commitFieldValue(QLineEdit* field, QObject* context, MetadataModel& model, const std::string& id);

// "Save tagged copies…": files queued, and a checked field or the artwork action.
bool canSaveCopies(const MetadataModel& model);
// "Save template…": a checked field or the artwork action; the queue does not matter.
bool canSaveTemplate(const MetadataModel& model);
// "Preview…": files queued.
bool canPreview(const MetadataModel& model);

} // namespace tq
