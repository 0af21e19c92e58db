// Where the sound-library stand-in reports what happened to it. The ledger
// lives in the host process (exported as "gauge_sound_ledger"), so that its
// counts survive the library being unloaded and loaded again.
#ifndef GAUGE_SOUND_LEDGER_H
#define GAUGE_SOUND_LEDGER_H

#include <stdint.h>

typedef struct gauge_sound_ledger_record {
    int32_t attach_count;     // times the library was mapped into the process
    int32_t detach_count;     // times it was unmapped
    int32_t play_calls;       // GaugePlaySound
    int32_t stop_calls;       // GaugeStopSound
    int32_t terminate_calls;  // TerminateSounds
} gauge_sound_ledger_record;

#define GAUGE_SOUND_LEDGER_SYMBOL "gauge_sound_ledger"

#endif
