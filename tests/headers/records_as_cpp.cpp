// The record layer and the instrument interface compile on their own as C++.
#include "gauge_records.h"

#include "gauge_definition.h"

int gauge_records_as_cpp_compiled();
int gauge_records_as_cpp_compiled()
{
    return static_cast<int>(sizeof(GAUGEHDR) + sizeof(gauge_hooks));
}
