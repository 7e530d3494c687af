#pragma once
// RootSizing: the main window's sizing rules as pure functions: the tool dock's minimum, preferred
// and shown heights, the three handles' drags, the editor's frequency labels and zoom readout, and
// the master meter mapping. Any thread.
#include <QString>
#include <QStringList>

#include <optional>

namespace tq::RootSizing {

// The dock's floor for `tab`, or for the tool `embedded` in it.
double minimumDynamicHeight(const QString& tab, const std::optional<QString>& embedded);
// The height the dock fits to for `tab` or its embedded tool.
double preferredDynamicHeight(const QString& tab, const std::optional<QString>& embedded);
// The content height minus 480, or 420 without a content view.
double availableDockHeight(std::optional<double> contentHeight);
// The dock's height while it is shown.
double dockHeight(double minimum, double available, double libraryHeight);
// The libraryHeight a fit stores.
double fitDynamicTool(double minimum, double available, double preferred);

double dragLeft(double anchor, double dx);
double dragRight(double anchor, double dx);
double dragDock(double minimum, double anchor, double dy, std::optional<double> contentHeight);

// Five labels from the Nyquist frequency down to 20 Hz, logarithmically spaced.
QStringList frequencyLabels(double rate);
// "4.0×" for a viewport a quarter of the file wide.
QString zoomReadout(double lower, double upper);
// Minutes and seconds as "%02d:%06.3f", minutes not wrapped into hours.
QString timeString(double seconds);

} // namespace tq::RootSizing

namespace tq {

// The fill fraction of a master meter bar for a level in dB on one of the scales.
struct MasterMeterScale {
    static const QStringList& choices();
    static double fraction(double dB, const QString& scale);
};

} // namespace tq
