#include "main/plugins/RackPluginManager.hpp"

#include "main/audio/clip/PluginError.hpp"
#include "main/plugins/RackPluginUnit.hpp"
#include "main/plugins/VST3Manager.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/NaturalOrder.hpp"
#include "platform/lv2/LV2Trial.hpp"
#include "platform/lv2/PluginCalls.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <variant>

namespace tq {

namespace {
constexpr std::size_t kRackSlotLimit = 12;
} // namespace

struct PluginWork::Job {
    PluginWatch watch;
    bool settled = false;
};

bool PluginWork::settled() const {
    return job_->settled;
}

bool PluginWork::giveUp() {
    if (job_->settled) return false;
    job_->settled = true;
    job_->watch.abandoned = true;
    return true;
}

PluginWork runPluginWork(QObject* context, std::function<void()> work, std::function<void()> finish,
                         std::function<void(const PluginWatch::Overdue&)> late) {
    auto job = std::make_shared<PluginWork::Job>();
    QPointer<QObject> guard(context);
    startPluginThread([job, guard, work = std::move(work), finish]() mutable {
        {
            PluginWatchScope watching(&job->watch);
            work();
        }
        if (job->watch.abandoned) return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [job, guard, finish] {
                if (!guard || job->settled) return;
                job->settled = true;
                finish();
            },
            Qt::QueuedConnection);
    });
    auto* deadline = new QTimer(context);
    deadline->setInterval(100);
    QObject::connect(deadline, &QTimer::timeout, context, [job, deadline, late = std::move(late)] {
        if (job->settled) {
            deadline->deleteLater();
            return;
        }
        const std::optional<PluginWatch::Overdue> overdue = job->watch.overdue();
        if (!overdue) return;
        job->settled = true;
        job->watch.abandoned = true;
        deadline->deleteLater();
        late(*overdue);
    });
    deadline->start();
    return PluginWork(job);
}

RackPluginManager::RackPluginManager(QObject* parent) : QObject(parent) {
    // A quit does not wait for a look at the installed bundles: its helper ends at once.
    if (QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, [] { lv2EndTrials(); });
}

RackPluginManager::~RackPluginManager() = default;

std::vector<LV2PluginInfo> RackPluginManager::sortedByName(std::vector<LV2PluginInfo> components) {
    const NaturalOrder order;
    std::stable_sort(
        components.begin(), components.end(), [&](const LV2PluginInfo& a, const LV2PluginInfo& b) {
            return order(QString::fromStdString(a.name), QString::fromStdString(b.name));
        });
    return components;
}

void RackPluginManager::scan() {
    LV2World::shared().look();
    publishComponents(sortedByName(LV2World::shared().effects()), LV2World::shared().unavailable());
}

void RackPluginManager::publishComponents(std::vector<LV2PluginInfo> found,
                                          std::vector<std::string> refused) {
    components = std::move(found);
    unavailable.clear();
    for (const std::string& line : refused)
        unavailable.push_back(QString::fromStdString(line));
    selected = 0;
    message = QString::number(components.size()) +
              QStringLiteral(" LV2 effects available. Add VST3 effects from the rack’s Add effect menu.");
    listing_ = message;
    emit changed();
}

bool RackPluginManager::messageIsNews() const {
    return message != QLatin1String(idleMessage) && message != listing_;
}

void RackPluginManager::scanInBackground() {
    if (backgroundScan_) return;
    startLook(false);
}

void RackPluginManager::rescan() {
    // One under way may have begun before what was installed since: another follows it.
    if (backgroundScan_) {
        rescanPending_ = true;
        return;
    }
    startLook(true);
}

void RackPluginManager::startLook(bool fresh) {
    backgroundScan_ = true;
    emit changed();
    QPointer<RackPluginManager> self(this);
    QThreadPool::globalInstance()->start([self, fresh] {
        LV2World& world = LV2World::shared();
        // The first look, or after it a fresh one.
        if (fresh || !world.looked()) world.look();
        auto found = std::make_shared<std::vector<LV2PluginInfo>>();
        auto refused = std::make_shared<std::vector<std::string>>();
        const bool done = world.looked() && !lv2TrialsEnded();
        if (done) {
            *found = sortedByName(world.effects());
            *refused = world.unavailable();
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, found, refused, done, fresh] {
                if (!self) return;
                self->backgroundScan_ = false;
                if (done && (fresh || self->components.empty()))
                    self->publishComponents(std::move(*found), std::move(*refused));
                else
                    emit self->changed();
                if (std::exchange(self->rescanPending_, false) && !lv2TrialsEnded()) self->startLook(true);
            },
            Qt::QueuedConnection);
    });
}

void RackPluginManager::add(Studio& studio) {
    if (studio.busy() || studio.rack().size() >= kRackSlotLimit) return;
    if (selected < 0 || std::size_t(selected) >= components.size()) return;
    const LV2PluginInfo component = components[std::size_t(selected)];
    studio.setBusy(true);
    message = QStringLiteral("Loading ") + QString::fromStdString(component.name) + QStringLiteral("…");
    emit changed();
    QPointer<RackPluginManager> self(this);
    QPointer<Studio> owner(&studio);
    RackPluginDescriptor wanted;
    wanted.name = component.name;
    wanted.type = component.component.type;
    wanted.subtype = component.component.subtype;
    wanted.manufacturer = component.component.manufacturer;
    wanted.uri = component.uri;
    struct Made {
        std::shared_ptr<EffectUnit> unit;
        std::string failure;
    };
    auto made = std::make_shared<Made>();
    runPluginWork(
        this,
        [made, wanted] {
            try {
                made->unit = instantiateRackUnit(wanted);
            } catch (const std::exception& error) {
                made->failure = error.what();
            }
        },
        [self, owner, made] {
            const std::shared_ptr<EffectUnit> unit = made->unit;
            const std::string failure = made->failure;
            if (!self || !owner) return;
            RackPluginManager& manager = *self;
            Studio& studio = *owner;
            studio.setBusy(false);
            try {
                if (!unit) throw pluginError(failure.empty() ? "Plug-in could not load." : failure);
                RackEffect slot(EffectKind::audioUnit);
                slot.plugin = describeRackUnit(*unit);
                std::vector<RackEffect> rack = studio.rack();
                rack.push_back(slot);
                // Registered first, so the reconcile of the assignment keeps the unit.
                manager.registerUnit(unit, slot.id);
                studio.setRack(rack);
                studio.setRackName(QStringLiteral("Custom rack"));
                studio.setInspectorTab(QStringLiteral("Effects"));
                manager.message = QStringLiteral("Added ") + QString::fromStdString(unit->name()) +
                                  QStringLiteral(" to the rack.");
                emit manager.changed();
                if (presenter().closeBrowser) presenter().closeBrowser();
                manager.openWhenIdle(slot, studio);
                return;
            } catch (const std::exception& error) {
                manager.message = QString::fromStdString(error.what());
            }
            emit manager.changed();
        },
        [self, owner, name = wanted.name](const PluginWatch::Overdue& overdue) {
            if (!self || !owner) return;
            owner->setBusy(false);
            self->message = QStringLiteral("Could not load ") + QString::fromStdString(name) +
                            QStringLiteral(": ") + QString::fromStdString(overdue.reason);
            emit self->changed();
        });
}

std::shared_ptr<EffectUnit> RackPluginManager::ready(const RackEffect& effect, Studio&) {
    if (auto found = units.find(effect.id); found != units.end()) return found->second;
    if (!effect.plugin) throw pluginError("Missing plug-in identity in rack slot.");
    std::shared_ptr<EffectUnit> unit = instantiateRackUnit(*effect.plugin);
    restore(*effect.plugin, *unit);
    registerUnit(unit, effect.id);
    return unit;
}

void RackPluginManager::registerUnit(std::shared_ptr<EffectUnit> unit, const Uuid& id) {
    units[id] = std::move(unit);
}

void RackPluginManager::capture(Studio& studio) {
    studio.captureLiveVSTs();
    studio.vstPlugins().capture(studio);
    std::vector<RackEffect> copy = studio.rack();
    for (RackEffect& slot : copy) {
        if (slot.kind != EffectKind::audioUnit) continue;
        if (!slot.plugin) throw pluginError("Missing plug-in state.");
        // A unit a render holds is busy on another thread: its slot keeps the settings the render
        // started from.
        if (auto live = units.find(slot.id); live != units.end() && !live->second->attached()) {
            RackPluginDescriptor captured = *slot.plugin;
            tq::capture(captured, *live->second);
            slot.plugin = std::move(captured);
        } else {
            validate(*slot.plugin);
        }
    }
    if (copy != studio.rack()) studio.setRack(copy);
}

void RackPluginManager::reconcile(const std::vector<RackEffect>& rack) {
    const auto isUnitSlot = [&](const Uuid& id) {
        return std::any_of(rack.begin(), rack.end(), [&](const RackEffect& slot) {
            return slot.id == id && slot.kind == EffectKind::audioUnit;
        });
    };
    // Editors (and their windows and UIs) go before the units they edit.
    std::vector<Uuid> gone;
    for (const auto& entry : units)
        if (!isUnitSlot(entry.first)) gone.push_back(entry.first);
    for (const auto& entry : editors)
        if (!isUnitSlot(entry.first) && !units.count(entry.first)) gone.push_back(entry.first);
    for (const Uuid& id : gone) {
        if (presenter().closeEditor) presenter().closeEditor(id);
        editors.erase(id);
    }
    std::erase_if(units, [&](const auto& entry) { return !isUnitSlot(entry.first); });
    std::erase_if(hidden, [&](const Uuid& id) { return !isUnitSlot(id); });
    std::erase_if(failed, [&](const auto& entry) {
        return std::none_of(rack.begin(), rack.end(),
                            [&](const RackEffect& slot) { return slot.id == entry.first; });
    });
}

RackPluginPresenter& RackPluginManager::presenter() {
    static RackPluginPresenter hooks;
    return hooks;
}

void RackPluginManager::browse(Studio& studio) {
    if (studio.busy()) return;
    if (components.empty()) scanInBackground();
    if (presenter().showBrowser) presenter().showBrowser(*this, studio);
}

void RackPluginManager::open(const RackEffect& effect, Studio& studio) {
    if (studio.busy() || effect.kind != EffectKind::audioUnit) return;
    const QString name = displayName(effect);
    const auto opened = [name](RackPluginManager& manager, Studio& studio, const RackEffect& effect,
                               std::shared_ptr<EffectUnit> made, const std::string& failure) {
        studio.setBusy(false);
        if (!made && !manager.units.count(effect.id)) {
            studio.setStatus(QStringLiteral("Could not open ") + name + QStringLiteral(": ") +
                             QString::fromStdString(failure));
            // The plug-in panels show the manager's line.
            manager.message = studio.status();
            emit manager.changed();
            return;
        }
        // A unit registered meanwhile (the live rack started) wins over the one made here.
        if (!manager.units.count(effect.id)) manager.registerUnit(made, effect.id);
        manager.editors.try_emplace(effect.id);
        emit manager.changed();
        if (presenter().showEditor) presenter().showEditor(manager, effect, studio);
    };
    if (units.count(effect.id)) {
        studio.setBusy(true);
        opened(*this, studio, effect, nullptr, {});
        return;
    }
    if (!effect.plugin) {
        studio.setStatus(QStringLiteral("Could not open ") + name +
                         QStringLiteral(": Missing plug-in identity in rack slot."));
        message = studio.status();
        emit changed();
        return;
    }
    studio.setBusy(true);
    QPointer<RackPluginManager> self(this);
    QPointer<Studio> owner(&studio);
    struct Made {
        std::shared_ptr<EffectUnit> unit;
        std::string failure;
    };
    auto made = std::make_shared<Made>();
    runPluginWork(
        this,
        [made, effect] {
            try {
                made->unit = instantiateRackUnit(*effect.plugin);
                restore(*effect.plugin, *made->unit);
            } catch (const std::exception& error) {
                made->unit.reset();
                made->failure = error.what();
            }
        },
        [self, owner, effect, opened, made] {
            if (!owner) return;
            if (!self) {
                owner->setBusy(false);
                return;
            }
            opened(*self, *owner, effect, made->unit, made->failure);
        },
        [self, owner, effect, opened](const PluginWatch::Overdue& overdue) {
            if (!owner) return;
            if (!self) {
                owner->setBusy(false);
                return;
            }
            self->failed[effect.id] = overdue.reason;
            opened(*self, *owner, effect, nullptr, overdue.reason);
        });
}

void RackPluginManager::openWhenIdle(const RackEffect& effect, Studio& studio) {
    if (!studio.busy()) {
        open(effect, studio);
        return;
    }
    // Once, at the first idle moment; a slot removed meanwhile opens nothing.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(&studio, &Studio::busyChanged, this, [this, &studio, effect, connection] {
        if (studio.busy()) return;
        disconnect(*connection);
        const auto& rack = studio.rack();
        if (std::any_of(rack.begin(), rack.end(),
                        [&](const RackEffect& slot) { return slot.id == effect.id; }))
            open(effect, studio);
    });
}

void RackPluginManager::portWritten(const Uuid& id, std::uint32_t port, float value, Studio& studio) {
    if (auto unit = units.find(id); unit != units.end()) unit->second->setParameter(port, value);
    QPointer<Studio> owner(&studio);
    QMetaObject::invokeMethod(
        &studio,
        [owner] {
            if (owner && !owner->busy()) owner->invalidatePreview();
        },
        Qt::QueuedConnection);
}

void RackPluginManager::hideEditors() {
    hidden.clear();
    if (!presenter().hideEditor) return;
    for (const auto& entry : units)
        if (presenter().hideEditor(entry.first)) hidden.push_back(entry.first);
}

void RackPluginManager::restoreEditors() {
    if (presenter().restoreEditor)
        for (const Uuid& id : hidden)
            presenter().restoreEditor(id);
    hidden.clear();
}

QSizeF RackPluginManager::editorSize(QSizeF preferred, QSizeF frame) {
    const auto side = [](double wanted, double framed, double fallback) {
        return wanted > 100 ? wanted : framed > 100 ? framed : fallback;
    };
    return {side(preferred.width(), frame.width(), 760), side(preferred.height(), frame.height(), 500)};
}

QSize RackPluginManager::editorWindowSize(QSizeF size, std::optional<QSize> visibleArea) {
    const QSize available = visibleArea ? QSize(visibleArea->width() - 60, visibleArea->height() - 80)
                                        : QSize(1380, 820);
    const double width = std::min<double>(available.width(), std::max(size.width() + 36, 500.0));
    // The editor area never shrinks below 200 points, so a smaller editor still needs room for the
    // area and the status lines under it.
    const double height = std::min<double>(available.height(), std::max(size.height(), 200.0) + 120);
    return {int(std::lround(width)), int(std::lround(height))};
}

QString RackPluginManager::editorTitle(const Uuid& id) {
    return QStringLiteral("Rack plug-in · ") + QString::fromStdString(id.text()).toUpper();
}

std::optional<QString> RackPluginManager::savedStateProblem(const std::vector<RackEffect>& rack) {
    for (std::size_t index = 0; index < rack.size(); ++index)
        if (rack[index].kind == EffectKind::audioUnit && rack[index].plugin &&
            tq::savedStateProblem(*rack[index].plugin))
            return slotLabel(index, rack[index]) + QStringLiteral(": its saved state is invalid.");
    return std::nullopt;
}

QString RackPluginManager::slotLabel(std::size_t index, const RackEffect& effect) {
    return QStringLiteral("Slot ") + QString::number(index + 1) + QStringLiteral(", ") + displayName(effect);
}

void RackPluginManager::clearFailure(const Uuid& id) {
    if (failed.erase(id)) emit changed();
}

QString RackPluginManager::displayName(const RackEffect& effect) {
    if (effect.vst3) return QString::fromStdString(effect.vst3->name);
    if (effect.plugin) return QString::fromStdString(effect.plugin->name);
    const std::string_view raw = effect.kind.title();
    return QString::fromUtf8(raw.data(), qsizetype(raw.size()));
}

} // namespace tq

#include "moc_RackPluginManager.cpp"
