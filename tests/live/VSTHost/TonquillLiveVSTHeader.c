/* The VST3 part of the C interface compiles as plain C, on its own. */
#include "live/VSTHost/TonquillLiveVST.h"

typedef const char* (*ErrorFunction)(void);
ErrorFunction tqLiveVSTHeaderIsC(void) {
    return tq_vst_error;
}
