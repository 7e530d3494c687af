#include "main/diagnostics/BandEQUnit.hpp"

#include "main/plugins/RackPluginUnit.hpp"
#include "platform/lv2/LV2World.hpp"

namespace tq {
namespace {

const char* const kBandEQURI = "urn:brindlewick:lv2:band-eq";

} // namespace

std::shared_ptr<EffectUnit> makeBandEQUnit(float gainDB) {
    RackPluginDescriptor descriptor;
    descriptor.name = "Band EQ";
    const UnitComponent component = lv2Component(kBandEQURI);
    descriptor.type = component.type;
    descriptor.subtype = component.subtype;
    descriptor.manufacturer = component.manufacturer;
    descriptor.uri = kBandEQURI;
    std::shared_ptr<EffectUnit> unit = instantiateRackUnit(descriptor);
    unit->setFormat(48000, 2);
    for (int band = 0; band < 4; ++band)
        unit->setParameter(bandEQAddress(band, BandEQField::bypass), 1);
    unit->setParameter(kBandEQGain, gainDB);
    return unit;
}

RackEffect bandEQEffect(EffectUnit& unit) {
    RackEffect effect(EffectKind::audioUnit);
    effect.plugin = describeRackUnit(unit);
    return effect;
}

} // namespace tq
