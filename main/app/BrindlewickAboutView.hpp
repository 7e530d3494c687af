#pragma once
// BrindlewickAboutView: the About box: product mark, version and build, what the program is, the
// hover-definitions switch, the user-manual button (also "?" while the box is key), and the
// credits line. 610 wide on the panel colour, buttons in the studio style.
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace tq {

class BrindlewickAboutView : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* toolTitle = "About Lorvane Brindlewick";
    static constexpr int windowWidth = 610;
    static constexpr int windowHeight = 510;

    // `version` and `build` default to the ones this program was built with.
    explicit BrindlewickAboutView(std::function<void()> openManual, QWidget* parent = nullptr);
    BrindlewickAboutView(std::function<void()> openManual, const QString& version, const QString& build,
                         QWidget* parent = nullptr);

    // "Version 2.1 · Build 417 · Linux · running x86_64"; an empty version or build reads "Unknown".
    static QString versionLine(const QString& version, const QString& build, const QString& architecture);
    // The version and build this program was built with ("Unknown" without a build number).
    static QString builtVersion();
    static QString builtBuild();

    QLabel* versionLabel() const { return versionLabel_; }
    QPushButton* manualButton() const { return manualButton_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::function<void()> openManual_;
    QLabel* versionLabel_;
    QPushButton* manualButton_;
};

} // namespace tq
