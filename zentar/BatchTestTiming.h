// The pauses of a batch-test run, in milliseconds. The device's test program
// and the drive's input filter expect these; tests shorten them.
#pragma once

struct BatchTestTiming {
    int startUpLimit = 5000;    // how long the drive may take to report its start-up
    int startUpPoll = 20;       // between two start-up reads
    int forceSettle = 10;       // after the force is enabled, before the input is forced
    int pulse = 1000;           // each level of the breakpoint release pulse
    int motionStop = 1000;      // motion held stopped
    int breakPointPoll = 1000;  // while waiting for a breakpoint to be cleared by hand
};
