#pragma once
// ArtworkThumbnail: the square that shows the artwork action's picture on the canvas colour
// (radius 8), scaled to fit, or the "photo" symbol in the muted colour when there is no picture
// or the bounded decoder refuses it. The picture is decoded once per artwork value, when the
// model announces a new one, never while painting: a queued file's own cover may be hostile.
// Main thread only.
#include <QImage>
#include <QPointer>
#include <QWidget>

namespace tq {

class MetadataModel;

// The decoded picture of the model's current artwork, shared by the thumbnails of one view.
class ArtworkThumbnailCache : public QObject {
    Q_OBJECT
  public:
    // Pictures are decoded to fit this side, enough for the largest thumbnail on a dense screen.
    static constexpr int decodedSide = 224;

    explicit ArtworkThumbnailCache(MetadataModel& model, QObject* parent = nullptr);
    // Null when there is no picture or it was refused.
    const QImage& image() const { return image_; }
    // How many times a picture was decoded (the tests count them).
    int decodes() const { return decodes_; }

  signals:
    void changed();

  private:
    void decode();

    MetadataModel& model_;
    QImage image_;
    int decodes_ = 0;
};

class ArtworkThumbnail : public QWidget {
    Q_OBJECT
  public:
    ArtworkThumbnail(ArtworkThumbnailCache& cache, int side, QWidget* parent = nullptr);
    // Whether the placeholder symbol is drawn.
    bool showsSymbol() const { return !cache_ || cache_->image().isNull(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QPointer<ArtworkThumbnailCache> cache_;
};

} // namespace tq
