// The symbol table: every icon renders, tinted, and every symbol name the program's sources use
// has one.
#include "platform/icons/SymbolTable.hpp"
#include "tests/support/TestPaths.hpp"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <set>

namespace {

int coloured(const QImage& image, const QColor& tint) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() > 200 && pixel.red() == tint.red() && pixel.green() == tint.green() &&
                pixel.blue() == tint.blue())
                ++count;
        }
    return count;
}

TEST(SymbolTable, EverySymbolRendersInTheTintAskedFor) {
    const QStringList names = tq::SymbolTable::names();
    ASSERT_GE(names.size(), 80);
    const QColor tint(200, 60, 20);
    for (const QString& name : names) {
        const QImage image = tq::SymbolTable::pixmap(name, tint, 24).toImage();
        ASSERT_EQ(image.size(), QSize(24, 24)) << name.toStdString();
        EXPECT_GT(coloured(image, tint), 8) << name.toStdString();
    }
    EXPECT_TRUE(tq::SymbolTable::pixmap(QStringLiteral("no.such.symbol"), tint, 24).isNull());
    EXPECT_FALSE(tq::SymbolTable::has(QString()));
    const QPixmap sharp = tq::SymbolTable::pixmap(QStringLiteral("play.fill"), tint, 16, 2.0);
    EXPECT_EQ(sharp.size(), QSize(32, 32));
    EXPECT_EQ(sharp.devicePixelRatio(), 2.0);
}

TEST(SymbolTable, ContactSheetForReview) {
    const QStringList names = tq::SymbolTable::names();
    const int columns = 12, cell = 40;
    QImage sheet(columns * cell, int((names.size() + columns - 1) / columns) * cell, QImage::Format_RGB32);
    sheet.fill(QColor(26, 33, 38));
    QPainter painter(&sheet);
    for (int i = 0; i < names.size(); ++i)
        tq::SymbolTable::paint(painter, QRectF((i % columns) * cell + 8, (i / columns) * cell + 8, 24, 24),
                               names[i], QColor(222, 232, 235));
    painter.end();
    QDir().mkpath(QString::fromStdString(tq::testsupport::reviewDir()));
    EXPECT_TRUE(sheet.save(QString::fromStdString(tq::testsupport::reviewDir() + "/symbols.png")));
}

TEST(SymbolTable, PaintsCentredInTheRect) {
    QImage image(40, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    tq::SymbolTable::paint(painter, QRectF(0, 0, 40, 20), QStringLiteral("stop.fill"), Qt::white);
    painter.end();
    EXPECT_EQ(image.pixelColor(20, 10).alpha(), 255);
    EXPECT_EQ(image.pixelColor(5, 10).alpha(), 0); // a 20-point square centred in 40
}

// Every literal the sources hand over as a symbol: the "symbol" property of buttons, the symbol
// argument of panel headings and glyphs, and direct calls of the table.
TEST(SymbolTable, EverySymbolNameInTheSourcesHasAnIcon) {
    const QRegularExpression use(QStringLiteral(
        R"re((?:setProperty\("symbol",\s*|SymbolTable::\w+\([^"\n]*|PanelHeading\([^,\n]+,\s*|[Ss]ymbol\w*\s*[=(,{]\s*)(?:QStringLiteral\()?"([a-z][a-z0-9.]*)")re"));
    std::set<QString> used;
    for (const char* folder : {"main", "platform"}) {
        QDirIterator files(QString::fromStdString(tq::testsupport::sourceDir() + "/") + folder,
                           {"*.cpp", "*.hpp"}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (!file.open(QIODevice::ReadOnly)) continue;
            const QString text = QString::fromUtf8(file.readAll());
            for (auto match = use.globalMatch(text); match.hasNext();)
                used.insert(match.next().captured(1));
        }
    }
    EXPECT_TRUE(used.count(QStringLiteral("book.closed"))) << "the About box's symbol is found";
    for (const QString& name : used)
        EXPECT_TRUE(tq::SymbolTable::has(name)) << name.toStdString();
}

} // namespace
