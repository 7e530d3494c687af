#pragma once
// The tagging tools in the main window: the dock's "Metadata" tab shows the metadata dock over
// the registry's one model. ToolWindows::metadataWindow() is defined beside it.
namespace tq {

void registerMetadataTabs();

} // namespace tq
