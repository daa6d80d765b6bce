// The server's setup dialogs as the engine and the serial device run them.
#pragma once

// "Modbus Setup": the highest device address; 1 OK, 2 cancelled.
int RunModbusSetup();
// "Communications Setup" with the preselected indexes; 1 OK (the indexes
// hold the choice), 2 cancelled.
int RunSerialSetup(int& portIndex, int& baudIndex);
