// Single export through the real save panel (the program's own dialogs, offscreen): a proposed name
// holding quotes, or as long as the file system allows, is written exactly as proposed; a typed name
// too long for the file system says why the panel will not save it.
#include "export/model/ExportModelFixture.hpp"
#include "main/export/ExportNaming.hpp"
#include "main/workspace/views/WidgetDialogs.hpp"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <climits>
#include <functional>

using namespace exporttest;

namespace {

class SavePanelNames : public ExportModelFixture {
  protected:
    // Runs `act` on the save panel once it is shown.
    void whenShown(std::function<void(QFileDialog&)> act) {
        auto* poll = new QTimer(QCoreApplication::instance());
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, [poll, act] {
            auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!panel) return;
            poll->stop();
            poll->deleteLater();
            act(*panel);
        });
        poll->start();
    }
    static QLineEdit& field(QFileDialog& panel) { return *panel.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }
    static QPushButton& save(QFileDialog& panel) {
        return *panel.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save);
    }
    tq::WidgetDialogs widgets;
};

TEST_F(SavePanelNames, QuotedAndLongProposalsAreWrittenAsProposed) {
    for (const QString& source : {QStringLiteral("say \"hi\".wav"), QString(244, QLatin1Char('a')) + ".wav"}) {
        SCOPED_TRACE(source.left(16).toStdString());
        open({document(source, tones(0.3, 48000, 2, 0.25f))});
        tq::DialogsScope real(widgets);
        QString proposed;
        bool enabled = false;
        whenShown([&](QFileDialog& panel) {
            proposed = field(panel).text();
            panel.setDirectory(QString::fromStdString(scratch.path()));
            field(panel).setText(proposed);
            enabled = save(panel).isEnabled();
            save(panel).click();
        });
        model().exportSingle(*studio);
        settle();
        EXPECT_TRUE(enabled);
        EXPECT_LE(proposed.toUtf8().size(), NAME_MAX);
        EXPECT_TRUE(proposed.startsWith(source.left(source.size() - 4).left(50))) << proposed.toStdString();
        EXPECT_TRUE(std::filesystem::is_regular_file(scratch / proposed.toStdString())) << model().message().toStdString();
        EXPECT_EQ(model().message(), QStringLiteral("Exported ") + proposed);
        std::filesystem::remove(scratch / proposed.toStdString());
    }
}

TEST_F(SavePanelNames, ATypedNameTooLongSaysWhy) {
    tq::DialogsScope real(widgets);
    QString label, shortLabel;
    bool enabled = true;
    whenShown([&](QFileDialog& panel) {
        field(panel).setText(QString(100, QChar(0x20AC)) + ".wav"); // 304 bytes in UTF-8
        label = panel.labelText(QFileDialog::FileName);
        field(panel).setText(QStringLiteral("short.wav"));
        shortLabel = panel.labelText(QFileDialog::FileName);
        field(panel).setText(QString(300, QLatin1Char('x')));
        enabled = save(panel).isEnabled();
        panel.reject();
    });
    tq::FilePanelRequest request;
    request.directory = QString::fromStdString(scratch.path());
    EXPECT_FALSE(tq::Dialogs::current().savePanel(request));
    EXPECT_EQ(label, QStringLiteral("Name too long (304 bytes; at most 255):"));
    EXPECT_FALSE(shortLabel.contains(QStringLiteral("too long")));
    EXPECT_FALSE(enabled);
}

} // namespace
