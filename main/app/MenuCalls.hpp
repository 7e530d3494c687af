#pragma once
// The menu bar's calls into Studio operations that other parts of the program add: each is a
// template, so the menus build with or without the operation, and `offered` says whether the model
// has it. A command whose operation is missing stays out of the bar. Main thread only.
namespace tq::menucalls {

template <class S> constexpr bool offersAudioDevices = requires(S& studio) {
    studio.showAudioDevices();
};
template <class S> void showAudioDevices(S& studio) {
    if constexpr (offersAudioDevices<S>) studio.showAudioDevices();
}

template <class S> constexpr bool offersComputerBrowser = requires(S& studio) {
    studio.showComputerBrowser();
};
template <class S> void showComputerBrowser(S& studio) {
    if constexpr (offersComputerBrowser<S>) studio.showComputerBrowser();
}

template <class S> constexpr bool offersSnapSelection = requires(S& studio) {
    studio.snapSelection();
};
template <class S> void snapSelection(S& studio) {
    if constexpr (offersSnapSelection<S>) studio.snapSelection();
}

template <class S> constexpr bool offersLoopBuilder = requires(S& studio) {
    studio.showLoopBuilder();
};
template <class S> void showLoopBuilder(S& studio) {
    if constexpr (offersLoopBuilder<S>) studio.showLoopBuilder();
}

} // namespace tq::menucalls
