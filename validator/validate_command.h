#pragma once

// `gauge-bench validate [options] FILE...`: proves gauge modules safe and
// well-formed before they reach a panel. argv[0] is "validate"; returns the
// exit status: 0 when no check failed, 1 when one did, 2 for a usage error.
int validate_command(int argc, char** argv);
