// A private settings file for one test, read back as a second QSettings would see it.
#pragma once
#include "tests/support/TestSupport.hpp"

#include <QSettings>

#include <memory>

class SettingsFile {
  public:
    SettingsFile() : path_(folder_.file("settings.conf")) {}
    // A new QSettings over the file (what a second process or instance reads).
    std::unique_ptr<QSettings> open() const {
        return std::make_unique<QSettings>(QString::fromStdString(path_), QSettings::IniFormat);
    }
    const std::string& path() const { return path_; }

  private:
    tq::testsupport::ScratchFolder folder_{"tq-settings."};
    std::string path_;
};
