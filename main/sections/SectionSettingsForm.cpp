#include "main/sections/SectionSettingsForm.hpp"

#include "main/sections/SectionTimeline.hpp"

namespace tq {

SectionSettingsForm::SectionSettingsForm(const AudioSection* section, QObject* parent) : QObject(parent) {
    if (!section) return;
    name_ = section->name;
    gain_ = section->gain;
    fadeIn_ = section->fadeIn;
    fadeOut_ = section->fadeOut;
}

} // namespace tq

#include "moc_SectionSettingsForm.cpp"
