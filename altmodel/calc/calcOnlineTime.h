// Keeps the drive's power-up figures polled while the faults page is shown
// online.
#pragma once
#include "altmodel/calc/QdPollHolder.h"

class calcOnlineTime : public QdPollHolder {
public:
    calcOnlineTime();
    ~calcOnlineTime() override;
};
