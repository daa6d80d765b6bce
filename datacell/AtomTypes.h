// Small shared types of the data atoms and the request items.
#pragma once

// Byte order of Atom::Swap: 0 reverses the bytes of each element, any other
// value leaves them as they are.
using ByteOrder = int;

// Modbus data group of a request.
enum FUNCTION_GROUP : int {
    FG_COIL = 0,
    FG_INPUT_STATUS = 1,
    FG_HOLDING_REGISTER = 2,
    FG_INPUT_REGISTER = 3,
    FG_NONE = 4,
};
