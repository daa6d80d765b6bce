/* A Modbus RTU device on libmodbus for the communications server's tests.
 *   commhub_rtu_slave <device> <baud> <unit>
 * Holding register i holds i (1000 registers), coil i is on when i % 3 == 0,
 * input register 9980 onwards holds an identity record of 13 registers.
 * Prints READY once the port is open. */
#include <modbus.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    signal(SIGPIPE, SIG_IGN);
    modbus_mapping_t* m = modbus_mapping_new(2000, 2000, 1000, 10000);
    if (!m) return 1;
    for (int i = 0; i < 1000; ++i) m->tab_registers[i] = (uint16_t)i;
    for (int i = 0; i < 2000; ++i) m->tab_bits[i] = (i % 3 == 0);
    const uint16_t identity[13] = {0x0B15, 1, 5, 7, 11, 0, 0, 0x0001, 0x0002, 0, 3, 4, 5};
    memcpy(&m->tab_input_registers[9980], identity, sizeof identity);
    modbus_t* ctx = modbus_new_rtu(argv[1], atoi(argv[2]), 'N', 8, 2);
    if (!ctx) return 1;
    modbus_set_slave(ctx, atoi(argv[3]));
    if (modbus_connect(ctx) != 0) return 1;
    printf("READY\n");
    fflush(stdout);
    uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
    for (;;) {
        int rc = modbus_receive(ctx, query);
        if (rc > 0) modbus_reply(ctx, query, rc, m);
    }
}
