// The service callback every module shares.
#ifndef GAUGE_SERVICE_CALLBACK_H
#define GAUGE_SERVICE_CALLBACK_H

#include "gauge_records.h"

void GAUGE_CALL gauge_service_callback_template(GAUGEHDR* gauge, int32_t service_id, uint32_t extra);

#endif
