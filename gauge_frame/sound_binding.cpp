/*
 * Keeps one module-wide library handle and three entry points taken from it by name. A load that
 * fails leaves the handle null, and resolving then sets all three pointers to null, so they match
 * the handle as long as resolving follows each change of it.
 */
#include "sound_binding.h"

#include "platform/library_loader.h"

namespace {

constexpr const char* sound_library_name = "GaugeSound";

typedef int (*sound_entry_point)();

library_handle sound_library;
sound_entry_point gauge_play_sound;
sound_entry_point gauge_stop_sound;
sound_entry_point terminate_sounds;

sound_entry_point resolve(const char* name)
{
    if (sound_library == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<sound_entry_point>(library_symbol(sound_library, name));
}

}  // namespace

void sound_load_if_unbound()
{
    if (sound_library == nullptr) {
        sound_library = library_load(sound_library_name);
    }
}

void sound_resolve_entry_points()
{
    gauge_play_sound = resolve("GaugePlaySound");
    gauge_stop_sound = resolve("GaugeStopSound");
    terminate_sounds = resolve("TerminateSounds");
}

void sound_find_or_load()
{
    // Replaces the held handle with the loader's present answer, so nothing is resolved from a
    // handle whose library has since been unloaded.
    sound_library = library_find_loaded(sound_library_name);
    if (sound_library == nullptr) {
        sound_library = library_load(sound_library_name);
    }
    sound_resolve_entry_points();
}

void sound_terminate_and_release()
{
    // Must come before the release, which may unmap the code this pointer leads to.
    if (terminate_sounds != nullptr) {
        terminate_sounds();
    }
    if (sound_library != nullptr) {
        library_release(sound_library);
    }
    // A released handle may name nothing, or another library, later: forget
    // it so that nothing is ever resolved from it.
    sound_library = nullptr;
    gauge_play_sound = nullptr;
    gauge_stop_sound = nullptr;
    terminate_sounds = nullptr;
}
