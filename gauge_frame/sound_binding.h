// The module's binding of the outside sound library, by name.
#ifndef GAUGE_SOUND_BINDING_H
#define GAUGE_SOUND_BINDING_H

// PRE_INITIALIZE: load the library unless a handle is held.
void sound_load_if_unbound();
// Resolve the three entry points from the held handle (null without one).
void sound_resolve_entry_points();
// PRE_UPDATE and PRE_KILL: find the loaded library or load it, then resolve.
void sound_find_or_load();
// PRE_KILL: call TerminateSounds if resolved, release the library if held,
// then forget the handle and the entry points it gave.
void sound_terminate_and_release();

#endif
