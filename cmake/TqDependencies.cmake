# Every third-party library the project links, found once and offered as imported targets.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
include(TqLazyLibraries)

find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Svg Test DBus)

pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswresample)
# FFmpeg's headers alone, for the program's readers: they load FFmpeg when a file first needs it
# (platform/audiofile/FFmpegCalls.hpp) instead of linking it.
add_library(tq_ffmpeg_headers INTERFACE)
target_include_directories(tq_ffmpeg_headers INTERFACE ${FFMPEG_INCLUDE_DIRS})
pkg_check_modules(LILV REQUIRED IMPORTED_TARGET lilv-0)
pkg_check_modules(SUIL REQUIRED IMPORTED_TARGET suil-0)
pkg_check_modules(LV2 REQUIRED IMPORTED_TARGET lv2)
pkg_check_modules(FFTW3F REQUIRED IMPORTED_TARGET fftw3f)
pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0)
pkg_check_modules(SOXR REQUIRED IMPORTED_TARGET soxr)
pkg_check_modules(RUBBERBAND REQUIRED IMPORTED_TARGET rubberband)
pkg_check_modules(PORTAUDIO REQUIRED IMPORTED_TARGET portaudio-2.0)
pkg_check_modules(OGG REQUIRED IMPORTED_TARGET ogg)
pkg_check_modules(VORBIS REQUIRED IMPORTED_TARGET vorbis vorbisenc vorbisfile)
pkg_check_modules(OPUS REQUIRED IMPORTED_TARGET opus)
pkg_check_modules(OPUSENC REQUIRED IMPORTED_TARGET libopusenc)
pkg_check_modules(OPUSFILE REQUIRED IMPORTED_TARGET opusfile)
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
# Loaded on their first call instead of at start: the window does not wait for them.
tq_lazy_imported(PkgConfig::SNDFILE PkgConfig::LILV PkgConfig::SUIL PkgConfig::FFTW3F PkgConfig::SOXR
                 PkgConfig::PORTAUDIO)
find_package(nlohmann_json 3 REQUIRED)
find_library(MP3LAME_LIBRARY mp3lame REQUIRED)
find_path(MP3LAME_INCLUDE_DIR lame/lame.h REQUIRED)
add_library(tq_mp3lame INTERFACE)
target_link_libraries(tq_mp3lame INTERFACE ${MP3LAME_LIBRARY})
target_include_directories(tq_mp3lame INTERFACE ${MP3LAME_INCLUDE_DIR})
find_package(pugixml REQUIRED)

# The VST3 SDK as Debian ships it inside its JUCE module sources.
find_path(VST3_SDK_DIR pluginterfaces/vst/ivstcomponent.h
  PATHS /usr/share/juce/modules/juce_audio_processors/format_types/VST3_SDK
  NO_DEFAULT_PATH REQUIRED)
