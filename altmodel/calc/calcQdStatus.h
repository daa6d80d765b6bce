// Keeps the drive's power-up figures, serial numbers and position in counts
// polled while the status or position page is shown online.
#pragma once
#include "altmodel/calc/QdPollHolder.h"

class calcQdStatus : public QdPollHolder {
public:
    calcQdStatus();
    ~calcQdStatus() override;
};
