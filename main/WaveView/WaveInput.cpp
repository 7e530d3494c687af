// The canvas's input: mouse gestures, keys, pinch, wheel and the context menu's actions. Every
// handler reads the event, works out what was hit from the same geometry the overlays are drawn
// with, and sets the model's properties or calls its operations.
#include "main/WaveView/WaveNSView.hpp"

#include "main/WaveView/panels/MarkersPanel.hpp"
#include "main/app/ToolWindows.hpp"
#include "main/rackwindows/views/DetachedRackController.hpp"
#include "main/studio/Studio.hpp"
#include "main/waveform/WaveFadeShape.hpp"
#include "main/workspace/WorkspacePreferences.hpp"
#include "main/workspace/views/EditorCommandBar.hpp"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tq {

namespace {

// min(x, upper) first, then at least lower, so a degenerate range gives lower rather than failing.
double limited(double x, double lower, double upper) {
    return std::max(std::min(x, upper), lower);
}

double finiteOr(const std::optional<double>& value, double fallback) {
    return value && std::isfinite(*value) ? *value : fallback;
}

// The envelope gain 0 ... 2 at y; a canvas no taller than its 30 points of margins divides by 1.
double envelopeGain(double y, double height) {
    return limited(2 * (1 - (y - 15) / std::max(height - 30, 1.0)), 0, 2);
}

// The half-way factor of a segment's curve handle: 0.5 when straight.
double handleFraction(const EnvelopePoint& a) {
    if (!a.curve || !std::isfinite(*a.curve) || std::abs(*a.curve) <= 0.0001) return 0.5;
    return std::pow(2.0, -std::pow(2.0, std::clamp(*a.curve, -4.0, 4.0)));
}

} // namespace

double WaveNSView::spectralFrequency(double y) const {
    if (!studio_) return 20;
    const WaveGeometry g = waveGeometry();
    const double top = g.hybrid() ? g.height / 2 : 0;
    const double u = std::max((y - top) / std::max(g.height - top, 1.0), 0.0);
    return u < 1 ? 20 * std::pow(g.rate / 40, 1 - u) : 20;
}

bool WaveNSView::gestureArmed() const {
    return quickFadeDrag_ || quickFadeOrigin_ || quickGainDrag_ || envelopeCurveDrag_ || envelopeDrag_ ||
           markerDrag_ || panStart_ || start_ || selectionMove_ || spectralAnchor_;
}

void WaveNSView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        press(event, 1);
    else
        QWidget::mousePressEvent(event);
}

// Qt delivers a double click's second press here; a third press arrives as a plain press.
void WaveNSView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        press(event, 2);
    else
        QWidget::mouseDoubleClickEvent(event);
}

void WaveNSView::press(QMouseEvent* event, int clicks) {
    const QPointer<Studio> model = studio_;
    if (!model || model->busy()) return;
    Studio& s = *model;
    setFocus(Qt::MouseFocusReason);
    s.stop();
    s.setKeyboardAnchor(std::nullopt);

    const WaveGeometry g = waveGeometry();
    const double x = event->position().x(), y = event->position().y(), windowX = event->scenePosition().x();
    const double W = g.plotWidth(), H = g.height, duration = g.duration(), rate = g.rate;
    const double span = g.viewport.upper - g.viewport.lower;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool alt = event->modifiers() & Qt::AltModifier;

    if (overview_) {
        // The strip draws the whole file; the span kept is the one of the editing view.
        const double shown = s.viewport().upper - s.viewport().lower;
        const double f = std::clamp(x / std::max(double(width()), 1.0), 0.0, 1.0);
        const double lower = limited(f - shown / 2, 0, 1 - shown);
        s.setViewport(TimeRange{lower, lower + shown});
        return;
    }
    if (x > W) return; // the dBFS gutter

    const TimeRange range = s.range();
    const double length = range.upper - range.lower;
    const std::vector<EnvelopePoint> points = s.envelopePoints();

    if (WorkspacePreferences::shared().value().showWaveTools.value_or(true) && s.canEdit() && !g.spectral()) {
        const auto [in, out] = WaveFadeShape::fractions(points);
        for (const bool fadeIn : {true, false}) {
            const double hx = g.x(fadeIn ? range.lower + length * in : range.upper - length * out);
            if (y < WaveGeometry::chipTop || y > WaveGeometry::chipTop + WaveGeometry::chipHeight || hx < 0 ||
                hx > W || std::abs(x - g.chipCentre(hx)) > 23)
                continue;
            const EnvelopePoint* shaped = fadeIn ? (points.empty() ? nullptr : &points.front())
                                                 : (points.size() < 2 ? nullptr : &points[points.size() - 2]);
            quickFadeDrag_ = fadeIn;
            quickFadeOrigin_ = FadeOrigin{x, y, fadeIn ? in : out, shaped ? finiteOr(shaped->curve, 0) : 0};
            start_.reset();
            return;
        }
        if (y >= H - 27 && std::abs(x - W / 2) <= 55) {
            quickGainDrag_ = GainOrigin{y, s.selectionGainDB()};
            start_.reset();
            return;
        }
    }

    if (s.showEnvelope() && s.canEdit() && !g.spectral() && s.editorTool() != EditorTool::hand) {
        for (size_t i = 0; i + 1 < points.size(); ++i) {
            const EnvelopePoint& a = points[i];
            const EnvelopePoint& b = points[i + 1];
            if (std::abs(a.gain - b.gain) <= 0.000001) continue;
            const double hx = g.x(range.lower + (a.time + b.time) / 2 * length);
            const double hy = g.envelopeY(a.gain + (b.gain - a.gain) * handleFraction(a));
            if (hx < 0 || hx > W || std::hypot(x - hx, y - hy) > 18) continue;
            envelopeCurveDrag_ = CurveOrigin{a.id, y, finiteOr(a.curve, 0)};
            start_.reset();
            return;
        }
    }

    const bool spectralModes = g.spectral() || g.hybrid();
    if (!(s.editorTool() == EditorTool::spectral && spectralModes)) {
        s.setSpectralBand(std::nullopt);
        const double A = g.areaHeight();
        const int channels = g.channels;
        // A label takes presses from its lane's top (or from just above its box when the box stands
        // lower in its lane) down to a point below the box.
        if (!g.spectral() && channels >= 2 && x >= 4 && x <= 86 && y >= 0 && y < A) {
            const int lane = std::min(int(y / (A / channels)), channels - 1);
            const QRectF label = g.channelLabel(lane);
            if (y >= label.top() - 3 && y < label.bottom() + 1) {
                s.setSelectedChannel(lane);
                start_.reset();
                return;
            }
        }

        if (s.editorTool() == EditorTool::pointer && y < 22 && duration > 0) {
            const double t = g.timeAt(x);
            const Cue* nearest = nullptr;
            for (const Cue& marker : s.markers())
                if (!nearest || std::abs(marker.time - t) < std::abs(nearest->time - t)) nearest = &marker;
            if (nearest && std::abs(nearest->time - t) / duration / span * W < 8) {
                const Cue hit = *nearest;
                s.seek(hit.time, false);
                if (clicks == 2) {
                    const QPointer<Studio> target = model;
                    EditorCommandBar::openTool(
                        QStringLiteral("Markers & Notes"),
                        [target]() -> QWidget* { return target ? new MarkersPanel(*target) : nullptr; }, 720,
                        620);
                } else {
                    markerDrag_ = hit.id;
                }
                return;
            }
        }

        if (clicks == 2) {
            s.setSelection(TimeRange{0, duration});
            s.setPlayhead(0);
            start_.reset();
            return;
        }

        if (s.editorTool() == EditorTool::hand) {
            panStart_ = s.viewport();
            startX_ = windowX;
            start_.reset();
            return;
        }

        if (s.editorTool() == EditorTool::envelope) {
            const double u = std::clamp((g.timeAt(x) - range.lower) / std::max(length, 1 / rate), 0.0, 1.0);
            if (alt)
                for (size_t i = 0; i + 1 < points.size(); ++i)
                    if (points[i].time <= u && u <= points[i + 1].time) {
                        envelopeCurveDrag_ = CurveOrigin{points[i].id, y, finiteOr(points[i].curve, 0)};
                        s.setShowEnvelope(true);
                        return;
                    }
            const EnvelopePoint* nearest = nullptr;
            double nearestDistance = 0;
            for (const EnvelopePoint& point : points) {
                const double px = limited(g.x(range.lower + point.time * length), 8, W - 8);
                const double distance = std::hypot(x - px, y - g.envelopeY(point.gain));
                if (!nearest || distance < nearestDistance) {
                    nearest = &point;
                    nearestDistance = distance;
                }
            }
            if (nearest && nearestDistance < 18) {
                envelopeDrag_ = nearest->id;
            } else if (points.size() < 32 && u > 0 && u < 1) {
                EnvelopePoint added{Uuid::random(), u, envelopeGain(y, H), std::nullopt};
                std::vector<EnvelopePoint> more = points;
                more.push_back(added);
                std::stable_sort(more.begin(), more.end(),
                                 [](const auto& a, const auto& b) { return a.time < b.time; });
                s.setEnvelopePoints(more);
                envelopeDrag_ = added.id;
            }
            s.setShowEnvelope(true);
            return;
        }
    } else {
        // The spectral box.
        const double t = g.timeAt(x);
        s.setSelection(std::nullopt);
        s.setSpectralBand(std::nullopt);
        spectralAnchor_ = std::make_pair(t, spectralFrequency(y));
        s.setSelectionDragging(true);
        return;
    }

    // A selection gesture: the pointer, or the spectral tool outside the spectral modes.
    const double t = g.timeAt(x);
    const std::optional<TimeRange> selection = s.selection();
    if (shift) {
        double anchor = s.playhead();
        if (selection)
            anchor = std::abs(t - selection->lower) < std::abs(t - selection->upper) ? selection->upper
                                                                                     : selection->lower;
        start_ = anchor;
        startX_ = windowX;
        edgeDrag_ = true;
        s.setSelectionDragging(true);
        if (std::abs(t - anchor) >= 1 / rate)
            s.setSelection(TimeRange{std::min(anchor, t), std::max(anchor, t)});
        return;
    }
    if (alt && selection && selection->lower <= t && t <= selection->upper) {
        selectionMove_ = selection;
        start_ = t;
        s.setSelectionDragging(true);
        return;
    }
    edgeDrag_ = false;
    s.setSelectionDragging(true);
    start_ = t;
    if (selection) {
        if (std::abs(x - g.x(selection->lower)) < 12) {
            start_ = selection->upper;
            edgeDrag_ = true;
        } else if (std::abs(x - g.x(selection->upper)) < 12) {
            start_ = selection->lower;
            edgeDrag_ = true;
        }
    }
    startX_ = windowX;
}

void WaveNSView::mouseMoveEvent(QMouseEvent* event) {
    const QPointer<Studio> model = studio_;
    if (!model || !(event->buttons() & Qt::LeftButton)) return;
    Studio& s = *model;
    const WaveGeometry g = waveGeometry();
    const double x = event->position().x(), y = event->position().y();
    const double W = g.plotWidth(), rate = g.rate, duration = g.duration();
    const double span = g.viewport.upper - g.viewport.lower;
    const TimeRange range = s.range();
    const double length = range.upper - range.lower;

    if (quickFadeDrag_ && quickFadeOrigin_) {
        const FadeOrigin o = *quickFadeOrigin_;
        const double d = duration * span * (x - o.x) / std::max(W, 1.0) / std::max(length, 1 / rate);
        const double dy = y - o.y;
        if (*quickFadeDrag_) {
            s.adjustWaveFade(true, o.fraction + d);
            s.bendWaveFade(true, o.curve + dy / 60);
        } else {
            s.adjustWaveFade(false, o.fraction - d);
            s.bendWaveFade(false, o.curve - dy / 60);
        }
        return;
    }
    if (quickGainDrag_) {
        s.setWaveGain((quickGainDrag_->y - y) / 5 + quickGainDrag_->dB);
        return;
    }
    if (envelopeCurveDrag_) {
        std::vector<EnvelopePoint> points = s.envelopePoints();
        for (EnvelopePoint& point : points)
            if (point.id == envelopeCurveDrag_->id)
                point.curve =
                    std::clamp(envelopeCurveDrag_->curve + (y - envelopeCurveDrag_->y) / 60, -4.0, 4.0);
        s.setEnvelopePoints(points);
        return;
    }
    if (spectralAnchor_) {
        const double t = g.timeAt(x), f = spectralFrequency(y);
        const auto [anchorTime, anchorFrequency] = *spectralAnchor_;
        if (std::abs(t - anchorTime) >= 1 / rate) {
            s.setSelection(TimeRange{std::min(t, anchorTime), std::max(t, anchorTime)});
            s.setSpectralBand(TimeRange{std::min(f, anchorFrequency), std::max(f, anchorFrequency)});
        }
        return;
    }
    if (selectionMove_ && start_) {
        const TimeRange moved = *selectionMove_;
        const double delta = limited(g.timeAt(x) - *start_, -moved.lower, duration - moved.upper);
        s.setSelection(TimeRange{moved.lower + delta, moved.upper + delta});
        return;
    }
    if (markerDrag_) {
        s.moveMarker(*markerDrag_, g.timeAt(x));
        return;
    }
    if (panStart_) {
        const double shown = panStart_->upper - panStart_->lower;
        const double dx = event->scenePosition().x() - startX_;
        const double lower = limited(panStart_->lower - dx / std::max(W, 1.0) * shown, 0, 1 - shown);
        s.setViewport(TimeRange{lower, lower + shown});
        return;
    }
    if (envelopeDrag_) {
        std::vector<EnvelopePoint> points = s.envelopePoints();
        const auto found = std::find_if(points.begin(), points.end(), [&](const EnvelopePoint& point) {
            return point.id == *envelopeDrag_;
        });
        if (found == points.end()) return;
        const size_t i = size_t(found - points.begin());
        if (i == 0) {
            found->time = 0;
        } else if (i == points.size() - 1) {
            found->time = 1;
        } else {
            const double u = std::clamp((g.timeAt(x) - range.lower) / std::max(length, 1 / rate), 0.0, 1.0);
            // Points never change order: the neighbours' limits win, the lower when they cross.
            found->time = std::max(std::min(u, points[i + 1].time - 0.00001), points[i - 1].time + 0.00001);
        }
        found->gain = envelopeGain(y, g.height);
        s.setEnvelopePoints(points);
        return;
    }
    if (start_ && !overview_) {
        const double t = g.timeAt(x);
        if (std::abs(t - *start_) > 1 / rate)
            s.setSelection(TimeRange{std::min(*start_, t), std::max(*start_, t)});
    }
}

void WaveNSView::mouseReleaseEvent(QMouseEvent* event) {
    const QPointer<Studio> model = studio_;
    if (!model || event->button() != Qt::LeftButton) return;
    Studio& s = *model;
    s.setSelectionDragging(false);
    const auto headToSelection = [&s](double fallback) {
        const double target = s.selection() ? s.selection()->lower : fallback;
        if (s.playhead() != target) s.setPlayhead(target);
    };
    if (quickFadeDrag_ || quickFadeOrigin_ || quickGainDrag_) {
        // Nothing is applied: the fade and the gain stay previews.
        quickFadeDrag_.reset();
        quickFadeOrigin_.reset();
        quickGainDrag_.reset();
        return;
    }
    if (spectralAnchor_ || selectionMove_) {
        spectralAnchor_.reset();
        selectionMove_.reset();
        start_.reset();
        headToSelection(0);
        return;
    }
    if (markerDrag_ || panStart_ || envelopeCurveDrag_ || envelopeDrag_) {
        markerDrag_.reset();
        panStart_.reset();
        envelopeCurveDrag_.reset();
        envelopeDrag_.reset();
        return;
    }
    if (!start_) return;
    const double clicked = *start_;
    if (!edgeDrag_ && std::abs(event->scenePosition().x() - startX_) < 3) {
        s.setSelection(std::nullopt);
        if (s.playhead() != clicked) s.setPlayhead(clicked);
    } else {
        headToSelection(clicked);
    }
    const std::optional<MusicalGrid>& grid = s.active().music;
    if (grid && grid->snap)
        s.snapToMusic();
    else if (s.snapToZero())
        s.snapSelection();
    start_.reset();
}

void WaveNSView::cancel() {
    Studio& s = *studio_;
    s.setSelectionGainDB(0);
    s.updateSelectionGainPreview();
    s.setEditorTool(EditorTool::pointer);
    envelopeDrag_.reset();
    envelopeCurveDrag_.reset();
    quickFadeDrag_.reset();
    quickFadeOrigin_.reset();
    quickGainDrag_.reset();
    panStart_.reset();
    selectionMove_.reset();
    start_.reset();
    s.setSelectionDragging(false);
}

void WaveNSView::keyPressEvent(QKeyEvent* event) {
    const QPointer<Studio> model = studio_;
    if (!model) return QWidget::keyPressEvent(event);
    Studio& s = *model;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool alt = event->modifiers() & Qt::AltModifier;
    switch (event->key()) {
    case Qt::Key_Escape:
        cancel();
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        s.nudge(event->key() == Qt::Key_Left ? -1 : 1, shift, alt);
        break;
    case Qt::Key_Home:
        s.seek(0, shift);
        break;
    case Qt::Key_End:
        s.seek(s.clip().channelCount() > 0 ? s.duration() : 0, shift);
        break;
    case Qt::Key_Z:
        if (!shift) return QWidget::keyPressEvent(event);
        s.toggleZoom();
        break;
    case Qt::Key_Equal:
    case Qt::Key_Plus:
    case Qt::Key_Minus: {
        const bool in = event->key() != Qt::Key_Minus;
        if (alt)
            s.zoomY(in);
        else
            s.horizontalZoom(in, std::nullopt);
        break;
    }
    case Qt::Key_BracketLeft:
    case Qt::Key_BracketRight:
        s.markSelectionEdge(event->key() == Qt::Key_BracketRight);
        break;
    case Qt::Key_C:
        s.audition(QStringLiteral("cut"));
        break;
    case Qt::Key_M:
        s.addMarker();
        break;
    case Qt::Key_B:
        s.setEditorTool(EditorTool::spectral);
        s.setMode(WaveMode::spectral);
        break;
    case Qt::Key_S:
        s.splitSection();
        break;
    case Qt::Key_V:
        pointerTool();
        break;
    case Qt::Key_P:
        penTool();
        break;
    case Qt::Key_H:
        handTool();
        break;
    case Qt::Key_Space:
        s.togglePlay();
        break;
    default:
        return QWidget::keyPressEvent(event);
    }
    event->accept();
}

void WaveNSView::pinch(double magnification, double x, bool vertical) {
    const QPointer<Studio> model = studio_;
    if (!model || model->busy() || overview_ || model->clip().frames() == 0) return;
    const WaveGeometry g = waveGeometry();
    model->pinchZoom(magnification, g.timeAt(x) / g.duration(), vertical);
}

bool WaveNSView::event(QEvent* event) {
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            pinch(gesture->value(), gesture->position().x(), gesture->modifiers() & Qt::ShiftModifier);
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void WaveNSView::wheelEvent(QWheelEvent* event) {
    const QPointer<Studio> model = studio_;
    if (!model) return;
    Studio& s = *model;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool alt = event->modifiers() & Qt::AltModifier;
    const QPointF amount = !event->pixelDelta().isNull()
                               ? QPointF(event->pixelDelta())
                               : QPointF(event->angleDelta()) / 120.0 * pointsPerNotch;
    double vertical = amount.y(), horizontal = amount.x();
    // Qt's X11 platform moves the delta of a wheel turned with Alt to the horizontal axis.
    if (alt && vertical == 0) std::swap(vertical, horizontal);
    const WaveGeometry g = waveGeometry();
    if (!overview_ && g.channels >= 3 && !alt && std::abs(vertical) > std::abs(horizontal)) {
        event->ignore(); // the lanes scroll in the enclosing scroll area
        return;
    }
    if (shift && alt) {
        s.zoomY(vertical > 0);
    } else if (alt) {
        const double duration = g.duration();
        s.horizontalZoom(vertical > 0, duration > 0
                                           ? std::optional<double>(g.timeAt(event->position().x()) / duration)
                                           : std::nullopt);
    } else {
        const double span = g.viewport.upper - g.viewport.lower;
        const double lower = limited(
            g.viewport.lower + (vertical + horizontal) / std::max(g.plotWidth(), 1.0) * span, 0, 1 - span);
        s.setViewport(TimeRange{lower, lower + span});
    }
    event->accept();
}

void WaveNSView::pointerTool() {
    if (studio_) studio_->setEditorTool(EditorTool::pointer);
}

void WaveNSView::penTool() {
    if (!studio_) return;
    studio_->setEditorTool(EditorTool::envelope);
    studio_->setShowEnvelope(true);
    studio_->setInspectorTab(QStringLiteral("Fades"));
}

void WaveNSView::handTool() {
    if (studio_) studio_->setEditorTool(EditorTool::hand);
}

void WaveNSView::crop() {
    if (studio_) studio_->trim();
}

void WaveNSView::snap() {
    if (studio_) studio_->snapSelection();
}

void WaveNSView::fadeIn() {
    if (studio_) studio_->applyFade(true);
}

void WaveNSView::fadeOut() {
    if (studio_) studio_->applyFade(false);
}

void WaveNSView::copyAudio() {
    if (studio_) studio_->copySelection();
}

void WaveNSView::copyNew() {
    if (studio_) studio_->copyToNew();
}

void WaveNSView::cutAudio() {
    if (studio_) studio_->cutSelection();
}

void WaveNSView::zoomSelection() {
    if (studio_) studio_->fitSelection();
}

void WaveNSView::laboratory() {
    if (studio_) studio_->showLaboratory();
}

void WaveNSView::floatingEffects() {
    if (!studio_) return;
    studio_->setInspectorTab(QStringLiteral("Effects"));
    studio_->detachedRack().show();
}

void WaveNSView::metadata() {
    ToolWindows::shared().metadataWindow();
}

} // namespace tq
