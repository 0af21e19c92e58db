#pragma once

// The worker process: the validator started again by itself to run some
// checks on one module, so that a module that crashes or hangs takes only
// the worker down.
#include "validate_options.h"

namespace validator {

// Runs `given.worker_checks` on the one module of `given.files`, in order,
// reporting on the channel `given.report_channel` names; returns the exit
// status (2 when it was started wrongly).
int run_check_worker(const validate_options& given);

}  // namespace validator
