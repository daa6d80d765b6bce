/* A Modbus server on libmodbus for the master tests.
 *   libmodbus_peer tcp                      listens on 127.0.0.1, a free port,
 *                                           and prints "PORT <n>" when ready
 *   libmodbus_peer rtu <device> <baud> <unit>
 * Holding register i holds i, input register i holds 1000 + i, coil i is on
 * when i % 3 == 0, discrete input i is on when i is odd (1000 registers and
 * 2000 bits of each kind). */
#include <errno.h>
#include <modbus.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

static modbus_mapping_t* make_mapping(void) {
    modbus_mapping_t* m = modbus_mapping_new(2000, 2000, 1000, 1000);
    if (!m) return NULL;
    for (int i = 0; i < 1000; ++i) {
        m->tab_registers[i] = (uint16_t)i;
        m->tab_input_registers[i] = (uint16_t)(1000 + i);
    }
    for (int i = 0; i < 2000; ++i) {
        m->tab_bits[i] = (i % 3 == 0);
        m->tab_input_bits[i] = (i % 2 == 1);
    }
    return m;
}

// Answers one request; a read of holding register 1999 is answered with
// exception 4 (server failure), so that tests see a code beyond 1 to 3.
static void serve(modbus_t* ctx, const uint8_t* query, int rc, modbus_mapping_t* map) {
    const int h = modbus_get_header_length(ctx);
    if (rc >= h + 3 && query[h] == 0x03 && ((query[h + 1] << 8) | query[h + 2]) == 1999)
        modbus_reply_exception(ctx, query, MODBUS_EXCEPTION_SLAVE_OR_SERVER_FAILURE);
    else
        modbus_reply(ctx, query, rc, map);
}

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    if (argc < 2) return 2;
    modbus_mapping_t* map = make_mapping();
    uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
    if (strcmp(argv[1], "tcp") == 0) {
        modbus_t* ctx = modbus_new_tcp("127.0.0.1", 0);
        int server = modbus_tcp_listen(ctx, 1);
        if (server < 0) return 1;
        struct sockaddr_in sin;
        socklen_t len = sizeof sin;
        getsockname(server, (struct sockaddr*)&sin, &len);
        printf("PORT %d\n", ntohs(sin.sin_port));
        fflush(stdout);
        for (;;) {
            int client = modbus_tcp_accept(ctx, &server);
            if (client < 0) continue;
            int rc;
            while ((rc = modbus_receive(ctx, query)) >= 0)
                if (rc > 0) serve(ctx, query, rc, map);
            close(client);
        }
    }
    if (strcmp(argv[1], "rtu") == 0 && argc >= 5) {
        modbus_t* ctx = modbus_new_rtu(argv[2], atoi(argv[3]), 'N', 8, 1);
        if (!ctx) return 1;
        modbus_set_slave(ctx, atoi(argv[4]));
        if (modbus_connect(ctx) != 0) return 1;
        printf("READY\n");
        fflush(stdout);
        for (;;) {
            int rc = modbus_receive(ctx, query);
            if (rc > 0)
                serve(ctx, query, rc, map);
            else if (rc < 0 && errno != EMBBADCRC && errno != ETIMEDOUT && errno != EMBBADDATA)
                usleep(1000);
        }
    }
    return 2;
}
