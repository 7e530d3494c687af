#pragma once
// WidgetDialogs: the dialog interface on real windows: QMessageBox alerts, a naming prompt with a
// 280 × 24 text field, and the file dialogs. Installed by the application at launch. Main thread.
#include "main/workspace/Dialogs.hpp"

namespace tq {

class WidgetDialogs : public Dialogs {
  public:
    int alert(const AlertRequest& request) override;
    std::optional<QString> askText(const TextRequest& request) override;
    QStringList openPanel(const FilePanelRequest& request) override;
    std::optional<QString> savePanel(const FilePanelRequest& request) override;
};

} // namespace tq
