/* The record layer compiles on its own as C, at the highest warning level. */
#include "gauge_records.h"

int gauge_records_as_c_compiled(void);
int gauge_records_as_c_compiled(void)
{
    GAUGE_LINKAGE linkage = {0};
    return (int)sizeof linkage;
}
