/*
 * Callers can make this call without a platform check here.
 */
#include "dpi_awareness.h"

void declare_process_dpi_aware() {}
